// Templates: Rust text with `#name` holes, checked when the engine is
// compiled, lexed once, filled with identifiers, literals or token streams.
//
//   emit<R"(fn #name() -> Vec<u8> { #body })">(out, {{"name", ident}, {"body", std::move(body)}});
//
// `#[...]` and `#!` stay literal attribute tokens; `#` followed by an
// identifier is a hole. A malformed text (unbalanced delimiters, an
// unterminated literal, a `#` with nothing after it) fails to compile.
// Filling a hole that the text lacks, or leaving a hole unfilled, is a
// panic naming the hole (every template is instantiated by the tests).
#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <string_view>
#include <variant>

#include "tokens/token.h"

namespace hostgen {

// What fills one hole. Streams are moved in, or borrowed by const reference
// (then copied into the output).
class Fill {
 public:
  Fill(Ident v) : v_(TokenTree(std::move(v))) {}          // NOLINT: implicit on purpose
  Fill(Literal v) : v_(TokenTree(std::move(v))) {}        // NOLINT
  Fill(Punct v) : v_(TokenTree(v)) {}                     // NOLINT
  Fill(Group v) : v_(TokenTree(std::move(v))) {}          // NOLINT
  Fill(TokenTree v) : v_(std::move(v)) {}                 // NOLINT
  Fill(TokenStream&& v) : v_(std::move(v)) {}             // NOLINT
  Fill(const TokenStream& v) : v_(&v) {}                  // NOLINT

  // Appends the value to `out`. A moved-in stream is consumed.
  void append_to(TokenStream& out) const;

 private:
  mutable std::variant<TokenTree, TokenStream, const TokenStream*> v_;
};

struct Hole {
  std::string_view name;
  Fill fill;
};

namespace detail {

// A string usable as a template argument.
template <std::size_t N>
struct FixedString {
  char data[N]{};
  consteval FixedString(const char (&s)[N]) { std::copy_n(s, N, data); }  // NOLINT
  constexpr std::string_view view() const { return {data, N - 1}; }
};

// Called from the compile-time check; being non-constexpr, reaching one of
// these makes compilation fail with its name in the diagnostic.
void template_error_unbalanced_delimiter();
void template_error_unterminated_literal();
void template_error_hash_without_name();
void template_error_invalid_character();

// Structural check of a template text, usable in constant evaluation.
consteval bool check_template(std::string_view t);

// A lexed template: the tokens plus the positions of its holes.
class CompiledTemplate {
 public:
  explicit CompiledTemplate(std::string_view text);
  void expand(TokenStream& out, std::initializer_list<Hole> holes) const;

 private:
  struct Impl;
  TokenStream tokens_;  // holes are Ident tokens flagged raw with a leading '#'
  std::size_t hole_count_ = 0;
};

template <FixedString Text>
const CompiledTemplate& compiled() {
  static_assert(check_template(Text.view()));
  static const CompiledTemplate t(Text.view());
  return t;
}

}  // namespace detail

// Appends the filled template to `out`.
template <detail::FixedString Text>
void emit(TokenStream& out, std::initializer_list<Hole> holes = {}) {
  detail::compiled<Text>().expand(out, holes);
}

// The filled template as a new stream.
template <detail::FixedString Text>
TokenStream quote(std::initializer_list<Hole> holes = {}) {
  TokenStream out;
  detail::compiled<Text>().expand(out, holes);
  return out;
}

}  // namespace hostgen

#include "tokens/template_check.h"
