// Templates: Rust text with `#name` holes, checked whole when the engine is
// compiled, lexed once, filled with identifiers, literals or token streams.
//
//   emit<R"(fn #name(#(#arg: u32),*) { #body })">(
//       out, "name"_h = ident, "arg"_h = each(arg_names), "body"_h = std::move(body));
//
// `out` is a RustWriter (tokens/rust_writer.h); a fill that writes
// (`[&](RustWriter& out) { ... }`) writes into it where its hole is.
//
// `#[...]` and `#!` stay literal attribute tokens; `#` followed by an
// identifier is a hole; `#( ... )*` repeats its contents once per item of the
// lists filling the holes inside it, and `#( ... ),*` puts the punctuation
// character before `*` between the items (as Rust's `quote!` does). Holes
// filled with a single value may appear inside a repetition too: they repeat.
//
// The build fails on a malformed text (unbalanced delimiters, an unterminated
// literal, a `#` with nothing after it, a repetition without `*` or inside
// another) and on fills that do not match the text: a hole left unfilled, a
// fill whose name the text lacks, a hole filled twice, a list outside a
// repetition, a repetition without a list. Each fault calls the
// template_error_* function named after it.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "tokens/rust_writer.h"
#include "tokens/text.h"
#include "tokens/token.h"

namespace hostgen {
namespace detail {
void template_error_unbalanced_delimiter();
void template_error_unterminated_literal();
void template_error_hash_without_name();
void template_error_invalid_character();
void template_error_nested_repetition();
void template_error_repetition_without_star();
void template_error_too_many_holes();
void template_error_too_many_repetitions();
void template_error_fill_for_a_hole_the_text_lacks();
void template_error_hole_without_fill();
void template_error_hole_filled_twice();
void template_error_list_outside_repetition();
void template_error_repetition_without_list();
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

  // Writes the value to `out`.
  void append_to(RustWriter& out) const;

 private:
  std::variant<TokenTree, TokenStream, const TokenStream*> v_;
};

namespace detail {
// Writes what `f(args...)` makes, or lets `f(out, args...)` write it.
template <class F, class... A>
void put(RustWriter& out, const F& f, A&&... args) {
  if constexpr (std::is_invocable_v<const F&, RustWriter&, A...>) {
    f(out, std::forward<A>(args)...);
  } else {
    out.push(f(std::forward<A>(args)...));
  }
}
}  // namespace detail

// The items of a repetition: `count` of them, item i appended to `out` by
// `item(out, i)`. Built by `each` and `each_index`.
template <class F>
struct Each {
  std::size_t count;
  F item;
};

// A list for a repetition from a random-access range: item i is the element
// itself, or what `f(range[i])` makes (anything a Fill takes), or what
// `f(out, range[i])` writes straight into the output. The range must
// outlive the call that fills the template.
//
// Example: "arg"_h = each(function.args, [](const Arg& a) { return Ident::make(a.name); })
template <class Range, class F>
auto each(const Range& range, F f) {
  auto item = [&range, f = std::move(f)](RustWriter& out, std::size_t i) {
    detail::put(out, f, range[i]);
  };
  return Each<decltype(item)>{static_cast<std::size_t>(std::size(range)), std::move(item)};
}
template <class Range>
auto each(const Range& range) {
  auto item = [&range](RustWriter& out, std::size_t i) { out.push(range[i]); };
  return Each<decltype(item)>{static_cast<std::size_t>(std::size(range)), std::move(item)};
}
// A list of `count` items, item i made by `f(i)` or written by `f(out, i)`.
template <class F>
auto each_index(std::size_t count, F f) {
  auto item = [f = std::move(f)](RustWriter& out, std::size_t i) { detail::put(out, f, i); };
  return Each<decltype(item)>{count, std::move(item)};
}

// A borrowed writer: any `f(RustWriter&)`, for a function that takes what a
// hole of its template writes. The callable must outlive the writer.
class Writer {
 public:
  template <class F>
  requires(std::is_invocable_v<const F&, RustWriter&> && !std::is_same_v<F, Writer>)
      Writer(const F& f)  // NOLINT: implicit on purpose
      : f_(&f), call_([](const void* f, RustWriter& out) { (*static_cast<const F*>(f))(out); }) {}
  void operator()(RustWriter& out) const { call_(f_, out); }

 private:
  const void* f_;
  void (*call_)(const void*, RustWriter&);
};

// A single value made when the expansion reaches its hole, by `make()` or
// written by `make(out)` (`"name"_h = [&] { ... }`), so that values are made
// in the order the text uses them, and a writer needs no stream of its own;
// made again at each use.
template <class F>
struct Later {
  F make;
};

// Writers for the commonest fills (`"name"_h = ident(text)`): their token
// is written where the expansion reaches the hole, in the order the text
// uses them, without making a token. The viewed text must outlive the
// expansion.
//   string_literal(v)  the string literal of `v` (Literal::string)
//   u32_literal(b)     `21u32` (Literal::u32_suffixed); for an optional, nothing when empty
//   ident(t)           the identifier `t`, checked as Ident::make checks it
inline auto string_literal(std::string_view value) {
  return [value](RustWriter& out) { out.push_string_literal(value); };
}
inline auto u32_literal(std::uint32_t value) {
  return [value](RustWriter& out) { out.push_u32_literal(value); };
}
inline auto u32_literal(const std::optional<std::uint32_t>& value) {
  return [&value](RustWriter& out) {
    if (value) out.push_u32_literal(*value);
  };
}
inline auto ident(std::string_view text) {
  return [text](RustWriter& out) {
    Ident::require_valid(text);
    out.push_plain_ident(text);
  };
}

namespace detail {

template <class T>
inline constexpr bool is_each = false;
template <class F>
inline constexpr bool is_each<Each<F>> = true;

// A string usable as a template argument.
template <std::size_t N>
struct FixedString {
  char data[N]{};
  consteval FixedString(const char (&s)[N]) { std::copy_n(s, N, data); }  // NOLINT
  constexpr std::string_view view() const { return {data, N - 1}; }
};

// One call's fill of one hole, as the expansion sees it: a single value,
// or a list whose item i `append(list, i, out)` writes.
struct FillRef {
  const Fill* value = nullptr;
  const void* list = nullptr;  // an Each, or a Later when not is_list
  std::size_t count = 0;
  void (*append)(const void* list, std::size_t i, RustWriter& out) = nullptr;
  bool is_list = false;
};

// A lexed template: the tokens plus the positions of its holes.
class CompiledTemplate {
 public:
  // `names` are the holes the compile-time check found, in order of first
  // use; a text whose lexed holes differ is a panic (a fault of the check).
  CompiledTemplate(std::string_view text, std::span<const std::string_view> names);
  // `fills[k]` fills hole k of `names`.
  void expand(RustWriter& out, const FillRef* fills) const;

 private:
  // The template as a flat program: tokens, holes, group brackets and
  // repetition brackets, so that expansion needs no recursion.
  struct Node {
    enum class Op : std::uint8_t { Token, Hole, Open, Close, RepeatBegin, RepeatEnd } op;
    Delimiter delimiter = Delimiter::None;  // Open, Close
    char separator = 0;                     // RepeatBegin: 0 for none
    std::uint32_t hole = 0;                 // Hole: index into names_
    // RepeatBegin: the range of the holes used in the body in
    // direct_holes_; `jump` is the index of its RepeatEnd. RepeatEnd: `jump`
    // is the index of its RepeatBegin.
    std::uint32_t first_hole = 0;
    std::uint32_t hole_count = 0;
    std::uint32_t jump = 0;
    TokenTree token = Punct('#');  // Token
    // Token, Open, Close: the text run that starts here, or kNoRun.
    std::uint32_t run = kNoRun;
  };
  static constexpr std::uint32_t kNoRun = UINT32_MAX;
  // A stretch of two or more Token, Open and Close nodes, written as text
  // at once: `text` is what follows its first node, `after` how it ends.
  struct TextRun {
    std::uint32_t end;  // the node after the stretch
    std::string text;
    RustWriter::State after;
  };
  void find_text_runs();
  static void write_node(RustWriter& out, const Node& n);
  // Appends the nodes of `s`.
  void flatten(const TokenStream& s);
  std::uint32_t hole_index(std::string_view name);
  std::size_t repetition_count(const Node& begin, const FillRef* fills) const;

  std::string text_;
  TextPool pool_;  // the texts of the template's tokens, copied without counting
  std::vector<Node> nodes_;
  std::vector<TextRun> runs_;
  std::vector<std::string> names_;
  std::vector<std::uint32_t> direct_holes_;  // per repetition, the holes of its body
};

template <FixedString Text>
inline constexpr HoleTable kHoles = scan_template(Text.view());

template <FixedString Text>
const CompiledTemplate& compiled() {
  static const CompiledTemplate t(Text.view(), std::span<const std::string_view>(
                                                   kHoles<Text>.names.data(), kHoles<Text>.count));
  return t;
}

}  // namespace detail

// One hole's fill, `"name"_h = value`: a single value for a hole, or a list
// (`each(...)`) for a hole inside a repetition.
template <detail::FixedString Name, class V>
struct NamedFill {
  static constexpr std::string_view name = Name.view();
  static constexpr bool is_list = detail::is_each<V>;
  V value;
};

template <detail::FixedString Name>
struct HoleName {
  NamedFill<Name, Fill> operator=(Fill value) const { return {std::move(value)}; }
  template <class F>
  NamedFill<Name, Each<F>> operator=(Each<F> list) const {
    return {std::move(list)};
  }
  template <class F>
  requires(std::is_invocable_v<const F&> ||
           std::is_invocable_v<const F&, RustWriter&>) NamedFill<Name, Later<F>>
  operator=(F make) const { return {Later<F>{std::move(make)}}; }
};

// The name of a hole: `"name"_h`.
template <detail::FixedString Name>
constexpr HoleName<Name> operator""_h() {
  return {};
}

namespace detail {

template <class F>
void append_item(const void* list, std::size_t i, RustWriter& out) {
  static_cast<const Each<F>*>(list)->item(out, i);
}
template <class F>
void append_later(const void* later, std::size_t, RustWriter& out) {
  put(out, static_cast<const Later<F>*>(later)->make);
}

template <FixedString Name>
FillRef fill_ref(const NamedFill<Name, Fill>& f) {
  return FillRef{&f.value};
}
template <FixedString Name, class F>
FillRef fill_ref(const NamedFill<Name, Each<F>>& f) {
  return FillRef{nullptr, &f.value, f.value.count, &append_item<F>, true};
}
template <FixedString Name, class F>
FillRef fill_ref(const NamedFill<Name, Later<F>>& f) {
  return FillRef{nullptr, &f.value, 1, &append_later<F>, false};
}

}  // namespace detail

// Writes the filled template to `out`.
template <detail::FixedString Text, class... Fills>
void emit(RustWriter& out, const Fills&... fills) {
  using namespace detail;
  constexpr const HoleTable& holes = kHoles<Text>;
  constexpr auto order = order_fills(
      holes, std::array<FillName, sizeof...(Fills)>{FillName{Fills::name, Fills::is_list}...});
  const std::array<FillRef, sizeof...(Fills)> given{fill_ref(fills)...};
  std::array<FillRef, holes.count> by_hole{};
  for (std::size_t k = 0; k < holes.count; ++k) by_hole[k] = given[order[k]];
  compiled<Text>().expand(out, by_hole.data());
}

}  // namespace hostgen
