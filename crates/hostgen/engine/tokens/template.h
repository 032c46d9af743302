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
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tokens/text.h"
#include "tokens/token.h"

namespace hostgen {
namespace detail {
void template_error_unbalanced_delimiter();
void template_error_unterminated_literal();
void template_error_hash_without_name();
void template_error_invalid_character();
}  // namespace detail
}  // namespace hostgen

#include "tokens/template_check.h"

namespace hostgen {

// What fills one hole. Streams are moved in, or borrowed by const reference
// (then copied into the output).
class Fill {
 public:
  Fill(Ident v) : v_(TokenTree(std::move(v))) {}    // NOLINT: implicit on purpose
  Fill(Literal v) : v_(TokenTree(std::move(v))) {}  // NOLINT
  Fill(Punct v) : v_(TokenTree(v)) {}               // NOLINT
  Fill(Group v) : v_(TokenTree(std::move(v))) {}    // NOLINT
  Fill(TokenTree v) : v_(std::move(v)) {}           // NOLINT
  Fill(TokenStream&& v) : v_(std::move(v)) {}       // NOLINT
  Fill(const TokenStream& v) : v_(&v) {}            // NOLINT

  // Appends the value to `out`. A moved-in stream is moved out on its last
  // use and copied before that.
  void append_to(TokenStream& out, bool last_use) const;
  // How many trees append_to adds.
  std::size_t size() const;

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

// A lexed template: the tokens plus the positions of its holes.
class CompiledTemplate {
 public:
  explicit CompiledTemplate(std::string_view text);
  void expand(TokenStream& out, std::initializer_list<Hole> holes) const;

 private:
  // The template as a flat program: tokens, holes and group brackets, so
  // that expansion needs no recursion.
  struct Node {
    enum class Op : std::uint8_t { Token, Hole, Open, Close } op;
    Delimiter delimiter = Delimiter::None;  // Open
    std::uint32_t hole = 0;                 // Hole: index into names_
    std::uint32_t use = 0;                  // Hole: which use of that hole this is
    // Open: the group's direct tokens that are not holes, and the range of
    // its direct holes in direct_holes_ (to size the group before filling).
    std::uint32_t children = 0;
    std::uint32_t first_hole = 0;
    std::uint32_t hole_count = 0;
    TokenTree token = Punct('#');  // Token
  };
  // Appends the nodes of `s`; gives the number of its direct non-hole tokens
  // and the hole indices used directly in it.
  std::uint32_t flatten(const TokenStream& s, std::vector<std::uint32_t>& holes);
  std::size_t fill_size(const Fill* const* fills, std::uint32_t first, std::uint32_t count) const;

  std::string text_;
  TextPool pool_;  // the texts of the template's tokens, copied without counting
  std::vector<Node> nodes_;
  std::vector<std::string> names_;
  std::vector<std::uint32_t> uses_;  // per hole
  std::vector<std::uint32_t> direct_holes_;
  Node top_{Node::Op::Open};  // sizes of the top level, like an Open node's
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
