// The expansion's text runs: which trees cross as source text, and that the
// text lexes back to exactly the trees it stands for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hostgen.h"
#include "plugin_abi.h"
#include "test_support.h"
#include "tokens/lexer.h"
#include "tokens/printer.h"
#include "tokens/token.h"

namespace hostgen {
namespace {

using testing_support::lex_ok;
using testing_support::read_file;
using wire::Outcome;
using wire::Route;

// One wire item of a decoded-by-hand result stream: a text run's source, or
// the tag of a tree that crossed on its own.
struct Item {
  bool text;
  std::string source;  // text runs
  // Set for text runs too, where it is `Tag::Text`; `source` stays empty for the other trees.
  wire::Tag tag;       // other trees
};

// Reads the top-level items of an ok result buffer, without lexing anything.
class ItemReader {
 public:
  // Keeps a reference, not a copy, so the buffer must outlive the reader. A temporary passed
  // through `top_items` lasts long enough, and the returned items own their strings.
  explicit ItemReader(const std::string& bytes) : bytes_(bytes) {}

  std::vector<Item> top() {
    // Starting from a fixed offset rather than the current one lets `top` be called again on the
    // same reader.
    pos_ = 1;  // past the status
    std::vector<Item> items;
    for (std::uint32_t i = 0, n = u32(); i < n; ++i) items.push_back(item());
    return items;
  }

 private:
  // Reads four bytes, lowest first, and steps past them. The loop starts at the highest byte: 05
  // 01 00 00 gives 0, 0, 1, then 0x105, which is 261. The cast to unsigned keeps a byte of 0x80 or
  // more from sign-extending over the higher bits, and `at` throws if the buffer ends early.
  std::uint32_t u32() {
    std::uint32_t v = 0;
    for (int k = 3; k >= 0; --k) v = (v << 8) | static_cast<unsigned char>(bytes_.at(pos_ + k));
    pos_ += 4;
    return v;
  }
  // Reads one tag byte and a four-byte span id, then a payload whose shape depends on the tag. The
  // whole payload must be consumed even when its content is dropped, or the next item would be
  // read from the wrong offset.
  Item item() {
    auto tag = static_cast<wire::Tag>(bytes_.at(pos_++));
    u32();  // span id
    switch (tag) {
      case wire::Tag::Text: {
        std::uint32_t len = u32();
        Item text{true, bytes_.substr(pos_, len), tag};
        pos_ += len;
        return text;
      }
      case wire::Tag::PunctAlone:
      case wire::Tag::PunctJoint:
        // A punct's payload is one byte with no length before it.
        pos_ += 1;
        break;
      case wire::Tag::GroupParenthesis:
      case wire::Tag::GroupBrace:
      case wire::Tag::GroupBracket:
      case wire::Tag::GroupNone:
        // Children are read just to move past them, at any depth, so a group counts as one
        // top-level item and a text run inside it does not show in the result.
        for (std::uint32_t i = 0, n = u32(); i < n; ++i) item();
        break;
      default:
        // The right side is evaluated first, so the length is added to a position already past the
        // length field.
        pos_ += u32();
    }
    return {false, {}, tag};
  }

  const std::string& bytes_;
  std::size_t pos_ = 0;
};

std::vector<Item> top_items(const std::string& bytes) {
  return ItemReader(bytes).top();
}

// The decoder is not told the route; the buffer alone has to say how to read it. A failed decode
// is recorded without stopping, since a fatal gtest assertion needs a function returning void, and
// an empty outcome goes back to the caller.
Outcome round_trip(const TokenStream& s, Route route) {
  Outcome o;
  o.output = s;
  auto back = wire::decode_outcome(wire::encode_outcome(o, route));
  EXPECT_TRUE(back) << "the encoding does not decode";
  return back ? std::move(*back) : Outcome{};
}

void expect_same_on_both_routes(const TokenStream& s, const std::string& what) {
  for (Route route : {Route::Text, Route::Tokens}) {
    Outcome back = round_trip(s, route);
    EXPECT_TRUE(back.output == s) << what << (route == Route::Text ? " (text)" : " (tokens)");
  }
}

TEST(TextRuns, TrickySourceCrossesInAFewRunsThatLexBack) {
  for (const char* file : {"tricky.rs", "spacing.rs"}) {
    TokenStream tokens =
        lex_ok(read_file(std::string(HOSTGEN_SOURCE_DIR) + "/tests/data/tokens/" + file));
    expect_same_on_both_routes(tokens, file);
    Outcome o;
    o.output = tokens;
    std::vector<Item> items = top_items(wire::encode_outcome(o));
    // Only trees holding a C string literal (no literal before edition
    // 2021) or `$x` cross on their own.
    EXPECT_LE(items.size(), 5u) << file << ": the source crosses in a few long runs";
    EXPECT_TRUE(items[0].text) << file;
  }
}

TEST(TextRuns, EveryMacroOverTheExampleIsOneRun) {
  const std::string path = std::string(HOSTGEN_SOURCE_DIR) + "/examples/env.json";
  for (std::uint32_t id = 0; id < kMacroCount; ++id) {
    // Macro 0 takes version settings as its input; the others take the path as a string literal,
    // quoted by `Literal::string` so that it lexes as one token.
    TokenStream input = id == 0 ? lex_ok("ledger_protocol_version: 21, pre_release_version: 0,")
                                : lex_ok(Literal::string(path).text());
    Outcome o;
    o.output = expand(static_cast<MacroId>(id), input).output;
    std::string bytes = wire::encode_outcome(o);
    std::vector<Item> items = top_items(bytes);
    // Fatal, because the next line indexes the first item.
    ASSERT_EQ(items.size(), 1u) << macro_name(static_cast<MacroId>(id));
    EXPECT_TRUE(items[0].text);
    auto back = wire::decode_outcome(bytes);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->output == o.output) << macro_name(static_cast<MacroId>(id));
  }
}

// Trees the compiler's lexer would not give back from text cross one by one;
// the neighbours around them still cross as text.
TEST(TextRuns, TreesTheLexerWouldChangeCrossAlone) {
  struct Case {
    const char* what;
    TokenStream stream;
    // Neighbouring trees that can be text share one entry. For `a`, Joint `/`, Alone `/`, `b` the
    // four trees give {true, false, true}: `a` as a run, the first slash alone, then the second
    // slash and `b` as one run.
    std::vector<bool> text;  // per top-level item: text run or single tree
  };
  auto s = [](std::initializer_list<TokenTree> trees) {
    TokenStream out;
    for (const TokenTree& t : trees) out.push(t);
    return out;
  };
  Ident a = Ident::make("a");
  Ident b = Ident::make("b");
  const Case cases[] = {
      {"Joint before an identifier", s({a, Punct('+', Spacing::Joint), b}), {true, false, true}},
      {"Joint at the end", s({a, Punct(';', Spacing::Joint)}), {true, false}},
      {"Joint before a lifetime's quote",
       s({Punct('&', Spacing::Joint), Punct('\'', Spacing::Joint), a}),
       {false, true}},
      {"a quote that is no lifetime's",
       s({a, Punct('\'', Spacing::Alone), b}),
       {true, false, true}},
      {"a raw lifetime name",
       s({Punct('\'', Spacing::Joint), Ident::make_raw("a")}),
       {false, true}},
      {"`//` would open a comment",
       s({a, Punct('/', Spacing::Joint), Punct('/', Spacing::Alone), b}),
       {true, false, true}},
      {"`/*` would open a comment",
       s({a, Punct('/', Spacing::Joint), Punct('*', Spacing::Alone), b}),
       {true, false, true}},
      {"a None-delimited group", s({a, Group(Delimiter::None, s({b})), b}), {true, false, true}},
      {"a negative literal", s({a, Literal::from_source("-1"), b}), {true, false, true}},
      {"a C string", s({a, Literal::from_source("c\"x\""), b}), {true, false, true}},
      {"`$crate`",
       s({Ident::unchecked("$crate"), Punct(':', Spacing::Joint), Punct(':', Spacing::Alone), a}),
       {false, true}},
      {"an input span", s({a, Ident::unchecked("x", false, Span{7}), b}), {true, false, true}},
      {"a group holding an input span",
       s({a, Group(Delimiter::Brace, s({b, Literal::from_source("1", Span{3})})), b}),
       {true, false, true}},
  };
  for (const Case& c : cases) {
    Outcome o;
    o.output = c.stream;
    std::string bytes = wire::encode_outcome(o);
    std::vector<Item> items = top_items(bytes);
    std::vector<bool> text;
    for (const Item& item : items) text.push_back(item.text);
    EXPECT_EQ(text, c.text) << c.what;
    auto back = wire::decode_outcome(bytes);
    ASSERT_TRUE(back) << c.what;
    EXPECT_TRUE(back->output == c.stream) << c.what;
  }
}

// Lists a group's own id before those of its contents, so two streams of equal shape give lists
// that match position by position.
void collect_spans(const TokenStream& s, std::vector<std::uint32_t>& out) {
  for (const TokenTree& t : s) {
    out.push_back(t.span().id);
    if (t.is_group()) collect_spans(t.group().stream(), out);
  }
}

TEST(TextRuns, InputSpansSurviveInsideSplitGroups) {
  TokenStream error = lex_ok(R"(::core::compile_error!{"bad"})");
  for (TokenTree& t : error) {
    t.set_span(Span{5});
    // The string literal inside the braces is given the span separately, so the error has 5 on all
    // nine of its trees, eight at the top and one nested.
    if (t.is_group()) t.group().stream()[0].set_span(Span{5});
  }
  TokenStream s = lex_ok("fn f() { g(); }");
  s.append(error);
  // A call-site group whose stream holds the error between call-site trees.
  TokenStream inner = lex_ok("x;");
  inner.append(error);
  inner.append(lex_ok("y"));
  s.append(lex_ok("mod m"));
  // The group's own span is the default one, yet some trees inside it carry span 5, so it has to
  // be split rather than written as a single text run.
  s.push(Group(Delimiter::Brace, inner));
  Outcome back = round_trip(s, Route::Text);
  ASSERT_TRUE(back.output == s);
  std::vector<std::uint32_t> want, got;
  collect_spans(s, want);
  collect_spans(back.output, got);
  EXPECT_EQ(got, want);
}

TEST(TextRuns, LayoutSeparatesAllButJointPuncts) {
  // The gap in `.0 .0` matters: `0.0` would lex as one float literal. In the expected text `->`
  // and `..=` stay whole because their leading puncts are Joint, `'a` keeps its quote attached,
  // and `-2` comes apart into a punct and a literal.
  TokenStream s = lex_ok("pub fn f(a: &'a [u8; 2]) -> u8 { a.0 .0 + 1 .max(x) ..= -2 }");
  std::string text;
  print_spaced(s.begin(), s.end(), text);
  EXPECT_EQ(text, "pub fn f ( a : & 'a [ u8 ; 2 ] ) -> u8 { a . 0 . 0 + 1 . max ( x ) ..= - 2 }");
  // Edition 2024 reserves `#"`, so even the compact printer keeps them apart.
  TokenStream guarded;
  guarded.push(Punct('#'));
  guarded.push(Literal::string("x"));
  EXPECT_EQ(print_compact(guarded), "# \"x\"");
}

}  // namespace
}  // namespace hostgen
