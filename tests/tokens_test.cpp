#include <gtest/gtest.h>

#include <fstream>
#include <span>
#include <sstream>

#include "hostgen.h"
#include "test_support.h"
#include "tokens/flat_tokens.h"
#include "tokens/ident.h"
#include "tokens/lexer.h"
#include "tokens/literal.h"
#include "tokens/printer.h"
#include "tokens/template.h"

namespace hostgen {
namespace {

using testing_support::lex_ok;
using testing_support::quote;
using testing_support::tokens_match;

// Reads in binary so that byte offsets and line ends stay as they are on disk. A file that can't
// be opened gives an empty string and no error, so callers have to check for empty content
// themselves.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Flattens a stream into a readable list of token descriptions.
void describe(const TokenStream& s, std::vector<std::string>& out) {
  for (const auto& t : s) {
    switch (t.kind()) {
      case TokenKind::Ident:
        out.push_back((t.ident().is_raw() ? "raw:" : "ident:") + t.ident().text());
        break;
      case TokenKind::Punct:
        // A trailing `+` marks Joint spacing, so `->` followed by a space becomes `punct:-+` and
        // then `punct:>`.
        out.push_back(std::string("punct:") + t.punct().ch() +
                      (t.punct().spacing() == Spacing::Joint ? "+" : ""));
        break;
      case TokenKind::Literal:
        out.push_back("lit:" + t.literal().text());
        break;
      case TokenKind::Group:
        // The delimiter is shown as its enum number: the expectations below have 0 for parentheses
        // and 1 for braces. Reordering the enum would change these strings.
        out.push_back("open:" + std::to_string(static_cast<int>(t.group().delimiter())));
        // The recursion appends to the same vector, so nested tokens land between their own `open`
        // and `close` entries.
        describe(t.group().stream(), out);
        out.push_back("close");
        break;
    }
  }
}

std::vector<std::string> describe(std::string_view text) {
  std::vector<std::string> out;
  describe(lex_ok(text), out);
  return out;
}

TEST(Lexer, SplitsTokensWithSpacing) {
  using V = std::vector<std::string>;
  EXPECT_EQ(describe("fn f() -> u8 { 1 }"), (V{"ident:fn", "ident:f", "open:0", "close", "punct:-+",
                                               "punct:>", "ident:u8", "open:1", "lit:1", "close"}));
  EXPECT_EQ(describe("'a 'x' r#type b'y' 1..2 x.0"),
            (V{"punct:'+", "ident:a", "lit:'x'", "raw:type", "lit:b'y'", "lit:1", "punct:.+",
               "punct:.", "lit:2", "ident:x", "punct:.", "lit:0"}));
  EXPECT_EQ(describe("1.foo() 1. 2.5e3f32 0x1fu8 1e5"),
            (V{"lit:1", "punct:.", "ident:foo", "open:0", "close", "lit:1.", "lit:2.5e3f32",
               "lit:0x1fu8", "lit:1e5"}));
  EXPECT_EQ(describe("r#\"a\"b\"# br##\"x\"## c\"z\""),
            (V{"lit:r#\"a\"b\"#", "lit:br##\"x\"##", "lit:c\"z\""}));
  // Letters that may start a literal prefix start identifiers too; a punct
  // before a comment or white space is Alone, before another punct Joint.
  EXPECT_EQ(describe("r b c rb cr_ b\"w\" +/*c*/- =//c\n= <=a"),
            (V{"ident:r", "ident:b", "ident:c", "ident:rb", "ident:cr_", "lit:b\"w\"", "punct:+",
               "punct:-", "punct:=", "punct:=", "punct:<+", "punct:=", "ident:a"}));
  // `br` and `cr` go on as identifiers unless a quote or `#` follows; an
  // identifier's characters past ASCII continue it.
  EXPECT_EQ(describe("brx cr_1 br cr#\"q\"# a\u00e9b r\u00e9"),
            (V{"ident:brx", "ident:cr_1", "ident:br", "lit:cr#\"q\"#", "ident:a\u00e9b",
               "ident:r\u00e9"}));
  // An identifier that starts with a character of several bytes, after a
  // literal (its suffix) or after `r#`, is taken whole.
  EXPECT_EQ(describe("21\u00fc 0x15\u00e9 \"s\"\u00df 1.5\u03c9 r#\u00fc \U00010D4Ax"),
            (V{"lit:21\u00fc", "lit:0x15\u00e9", "lit:\"s\"\u00df", "lit:1.5\u03c9", "raw:\u00fc",
               "ident:\U00010D4Ax"}));
}

// The text after the comment marker is kept exactly, leading space included. The raw string takes
// enough hashes to hold it: ` say "#hi"` contains `"#`, which would close a one-hash literal, so
// two are used.
TEST(Lexer, DocCommentsBecomeAttributes) {
  EXPECT_TRUE(tokens_match(lex_ok("/// hello\nfn x() {}"), R"(#[doc = r" hello"] fn x() {})"));
  EXPECT_TRUE(tokens_match(lex_ok("//! inner"), R"(#![doc = r" inner"])"));
  EXPECT_TRUE(tokens_match(lex_ok("/// say \"#hi\""), R"(#[doc = r##" say "#hi""##])"));
  EXPECT_TRUE(tokens_match(lex_ok("/** b */"), R"(#[doc = r" b "])"));
  // Plain comments vanish, including nested and four-slash ones.
  EXPECT_TRUE(tokens_match(lex_ok("a /* x /* y */ z */ b //// c\n /**/ /***/ d"), "a b d"));
}

TEST(Lexer, ReportsBadInput) {
  struct Case {
    std::string text;
    std::string message;
    std::size_t offset;
  };
  const Case cases[] = {
      {"\"abc", "unterminated double quote string", 0},
      {"x b\"abc", "unterminated double quote byte string", 2},
      {"r#\"abc\"", "unterminated raw string", 0},
      {"a /* b /* c */", "unterminated block comment", 2},
      {"'a", "unterminated character literal", 0},  // not a lifetime at the end? see below
      {"( a ]", "mismatched closing delimiter: `]`", 4},
      {"a )", "unexpected closing delimiter: `)`", 2},
      {"{ ( }", "mismatched closing delimiter: `}`", 4},
      {"fn f() {", "this file contains an unclosed delimiter", 7},
      {"a \x01 b", "unknown start of token: \\u{1}", 2},
      {"a \xff b", "invalid UTF-8 in input", 2},
      {"\"\xc3\x28\"", "invalid UTF-8 in input", 1},
      {"foo\"bar\"", "prefix `foo` is unknown", 0},
      {"x r'y'", "prefix `r` is unknown", 2},
      {"x b#", "prefix `b` is unknown", 2},
      {"x ab#", "prefix `ab` is unknown", 2},
      {"1e+", "expected at least one digit in exponent", 0},
      {"0x", "no valid digits found for number", 0},
      {"a € b", "unknown start of token: €", 2},
  };
  for (const auto& c : cases) {
    if (c.text == "'a") continue;  // `'a` alone is a lifetime, checked separately
    auto r = lex(c.text);
    ASSERT_FALSE(r) << c.text;
    EXPECT_EQ(r.error().message, c.message) << c.text;
    EXPECT_EQ(r.error().offset, c.offset) << c.text;
  }
  EXPECT_TRUE(lex("'a"));
  EXPECT_FALSE(lex("'"));
  EXPECT_FALSE(lex("'\\n"));
}

// A flat sequence in the words of describe(TokenStream): a group's tokens
// are those within its extent, which must end inside the enclosing one.
void describe(const FlatToken* begin, const FlatToken* end, std::vector<std::string>& out) {
  for (const FlatToken* t = begin; t < end; t = t->next()) {
    ASSERT_LE(t->next(), end) << "a group reaches past its enclosing group";
    switch (t->kind) {
      case FlatToken::Kind::Ident:
      case FlatToken::Kind::RawIdent:
        out.push_back((t->raw() ? "raw:" : "ident:") + std::string(t->text()));
        break;
      case FlatToken::Kind::Punct:
        out.push_back(std::string("punct:") + t->ch + (t->is_joint() ? "+" : ""));
        break;
      case FlatToken::Kind::Literal:
        out.push_back("lit:" + std::string(t->text()));
        break;
      case FlatToken::Kind::Group:
        out.push_back("open:" + std::to_string(static_cast<int>(t->delimiter)));
        describe(t + 1, t->next(), out);
        out.push_back("close");
        break;
    }
  }
}

// Each flat token's offset against the span the tree lexer gives it.
void collect_spans(const TokenStream& s, std::vector<std::uint32_t>& out) {
  for (const TokenTree& t : s) {
    out.push_back(t.span().id - 1);
    if (t.is_group()) collect_spans(t.group().stream(), out);
  }
}

TEST(Lexer, FlatSequenceHoldsTheTreesTokens) {
  const std::string tricky =
      read_file(std::string(HOSTGEN_SOURCE_DIR) + "/tests/data/tokens/tricky.rs");
  const std::string texts[] = {
      tricky,
      "fn f() -> u8 { 1 }",
      "'a 'x' r#type b'y' 1..2 x.0 1.foo() 1. ([{}]) {}",
      "/// outer\n//! inner\n/** block \"#\" */ x",
      "",
      "(((a)) [b] {c d})",
      // Identifiers that start like literal prefixes, punctuation before comments.
      "r b c rx bx cx _x r#r br\"x\" cr\"y\" c\"z\" b\"w\" x/y +/*c*/- =//c\n= <\u00e9>",
      // More tokens than bytes (a doc comment is five), past what the buffer first holds.
      [] {
        std::string dense;
        for (int i = 0; i < 2000; ++i) dense += "///\n;;";
        return dense;
      }(),
  };
  FlatTokens flat;  // one buffer for every text, as the printer keeps it
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.substr(0, 40));
    auto tree = lex(text, LexOptions{.spans_from_offsets = true});
    ASSERT_TRUE(tree) << tree.error().message;
    ASSERT_TRUE(lex_flat(text, flat));
    std::vector<std::string> from_tree, from_flat;
    describe(tree.value(), from_tree);
    describe(flat.begin(), flat.end(), from_flat);
    EXPECT_EQ(from_flat, from_tree);
    // Flattening the trees gives the same sequence, its buffer grown from empty.
    FlatTokens flattened;
    flatten(tree.value(), flattened);
    std::vector<std::string> from_flattened;
    describe(flattened.begin(), flattened.end(), from_flattened);
    EXPECT_EQ(from_flattened, from_tree);
    std::vector<std::uint32_t> spans, offsets;
    collect_spans(tree.value(), spans);
    for (const FlatToken& t : flat.tokens) offsets.push_back(t.offset);
    EXPECT_EQ(offsets, spans);
  }
  // The faults are the tree lexer's, at the same offsets; nothing is kept.
  for (const char* bad : {"( a ]", "a )", "fn f() {", "\"abc", "a \xff b", "foo\"bar\""}) {
    auto tree = lex(bad);
    auto flat_result = lex_flat(bad, flat);
    ASSERT_FALSE(tree) << bad;
    ASSERT_FALSE(flat_result) << bad;
    EXPECT_EQ(flat_result.error().message, tree.error().message) << bad;
    EXPECT_EQ(flat_result.error().offset, tree.error().offset) << bad;
  }
  ASSERT_FALSE(lex_flat(std::string(300, '('), flat));
  EXPECT_EQ(lex_flat(std::string(300, '('), flat).error().message, "delimiters nested too deeply");
}

// Very deep input must come back as an error and not exhaust the stack. The depth error also has
// to win over the unclosed delimiter that this text contains. The second half keeps the limit from
// being set below 200 levels.
TEST(Lexer, BoundsNesting) {
  std::string deep(100000, '(');
  auto r = lex(deep);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "delimiters nested too deeply");
  std::string ok = std::string(200, '[') + std::string(200, ']');
  EXPECT_TRUE(lex(ok));
}

// With this option a span id is the byte offset plus one: `a` at offset 0 gets 1, and the string
// at offset 3 gets 4.
TEST(Lexer, SpansFromOffsets) {
  auto r = lex("a  \"b\"", LexOptions{.spans_from_offsets = true});
  ASSERT_TRUE(r);
  EXPECT_EQ(r.value()[0].span().id, 1u);
  EXPECT_EQ(r.value()[1].span().id, 4u);
  // Offset 7 is the `x`: three bytes for `ab` and its newline, then four for `c`, the two-byte `é`
  // and the second newline. Lines and columns both start at 1.
  LineColumn lc = line_column("ab\ncé\nx", 7);
  EXPECT_EQ(lc.line, 3u);
  EXPECT_EQ(lc.column, 1u);
  // Columns count characters, not bytes; counting bytes would give 4 here.
  EXPECT_EQ(line_column("ab\ncéd", 6).column, 3u);  // 'd' after the two-byte é
}

TEST(Printer, RoundTripsTrickySource) {
  std::string text = read_file(std::string(HOSTGEN_SOURCE_DIR) + "/tests/data/tokens/tricky.rs");
  TokenStream tokens = lex_ok(text);
  // An empty stream would round-trip trivially and prove nothing, so a missing or blank data file
  // has to fail here.
  ASSERT_FALSE(tokens.empty());
  for (const std::string& printed : {print_pretty(tokens), print_compact(tokens)}) {
    auto again = lex(printed);
    ASSERT_TRUE(again) << again.error().message << "\n" << printed;
    EXPECT_TRUE(again.value() == tokens) << printed;
  }
}

TEST(Printer, KeepsAdjacentTokensApart) {
  // Hand-built sequences the lexer would glue if printed without a space.
  TokenStream s;
  // Printed tight, `1` and the dot before a group could be read as the float `1.`.
  s.push(Literal::unsuffixed(1));
  s.push(Punct('.'));
  s.push(Group(Delimiter::Parenthesis, {}));
  // Without a gap these three tokens would come back as the single raw identifier `r#x`.
  s.push(Ident::make("r"));
  s.push(Punct('#'));
  s.push(Ident::make("x"));
  // Two separate `=` must not touch, or the first would be lexed as Joint.
  s.push(Punct('='));
  s.push(Punct('='));
  // `b` directly before the quote would turn the pair into one byte string literal.
  s.push(Ident::make("b"));
  s.push(Literal::string("s"));
  std::string printed = print_compact(s);
  auto again = lex(printed);
  ASSERT_TRUE(again) << printed;
  EXPECT_TRUE(again.value() == s) << printed;
}

TEST(Printer, ArmsAndInlineBlocksLookAtTheirOwnLevel) {
  struct Case {
    const char* text;
    const char* printed;
  };
  const Case cases[] = {
      // A `=>` inside a nested group makes no list of arms of the block.
      {"fn f() { m! { a, g(x => y), b } }", "fn f() {\n    m!{ a, g(x => y), b }\n}\n"},
      {"fn f() { match x { A => 1, B => 2 } }",
       "fn f() {\n    match x {\n        A => 1,\n        B => 2\n    }\n}\n"},
      // Past its budget a block has its own lines, however flat.
      {"fn f() { aaaaaaaaaa + bbbbbbbbbb + cccccccccc + dddddddddd + eeeeeeeeee }",
       "fn f() {\n    aaaaaaaaaa + bbbbbbbbbb + cccccccccc + dddddddddd + eeeeeeeeee\n}\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(print_pretty(lex_ok(c.text)), c.printed) << c.text;
}

// The `<` in `Vec<u8>` and in `a < 2` is the same kind of token with the same spacing, so the
// printer has to tell generics from comparison by context. The layout also keeps `} else {` on one
// line and puts a blank line between top-level items.
TEST(Printer, PrettyLayout) {
  TokenStream s =
      lex_ok("fn f() -> Vec<u8> { let a = 1; if a < 2 { g(a); } else { h(); } a } struct S;");
  EXPECT_EQ(print_pretty(s),
            "fn f() -> Vec<u8> {\n"
            "    let a = 1;\n"
            "    if a < 2 {\n"
            "        g(a);\n"
            "    } else {\n"
            "        h();\n"
            "    }\n"
            "    a\n"
            "}\n"
            "\n"
            "struct S;\n");
}

// Pieces of a stream printed one by one, as text or as trees, print as the
// whole does: each top-level token a piece of its own (so that the tokens
// the layout looks back at come from pieces already gone), and pieces of a
// few tokens.
TEST(Printer, PiecesPrintAsTheWhole) {
  const std::string texts[] = {
      read_file(std::string(HOSTGEN_SOURCE_DIR) + "/tests/data/tokens/tricky.rs"),
      // The space between `0` and `.` depends on the token after the dot;
      // split after the dot, the printer must wait for it.
      "const A: u8 = x . 0 . foo ; const B: u8 = 1 . 0 ; static C: [u8; 2] = [1 .. 2] ;",
      "fn f() { g(); } struct S; #[attr] mod m { }",
      "x . 0 .",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.substr(0, 40));
    const TokenStream whole = lex_ok(text);
    const std::string expected = print_pretty(whole);
    for (std::size_t size : {1, 2, 3, 7}) {
      for (bool as_text : {true, false}) {
        std::string printed;
        PiecewisePrinter printer([&](std::string_view chunk) { printed.append(chunk); });
        for (std::size_t i = 0, next = 0; i < whole.size(); i = next) {
          // Text keeps a Joint punct with the punct it joins (and `'` with
          // its lifetime's name): apart, they would lex otherwise.
          next = std::min(whole.size(), i + size);
          while (as_text && next < whole.size() && whole[next - 1].is_punct() &&
                 whole[next - 1].punct().spacing() == Spacing::Joint) {
            ++next;
          }
          TokenStream piece;
          for (std::size_t j = i; j < next; ++j) piece.push(whole[j]);
          if (as_text) {
            auto lexed = printer.print_text(print_compact(piece));
            ASSERT_TRUE(lexed) << lexed.error().message << ": " << print_compact(piece);
          } else {
            printer.print(piece);
          }
          printer.print(TokenStream());  // an empty piece changes nothing
        }
        printer.finish();
        EXPECT_EQ(printed, expected) << "pieces of " << size << (as_text ? " as text" : "");
      }
    }
  }
}

TEST(Printer, PieceThatDoesNotLexPrintsNothing) {
  std::string printed;
  PiecewisePrinter printer([&](std::string_view chunk) { printed.append(chunk); });
  ASSERT_TRUE(printer.print_text("struct A;"));
  auto bad = printer.print_text("fn f() { ");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message, "this file contains an unclosed delimiter");
  ASSERT_TRUE(printer.print_text("struct B;"));
  printer.finish();
  EXPECT_EQ(printed, "struct A;\nstruct B;\n");
}

TEST(Literal, StringValues) {
  struct Case {
    std::string text;
    // Holds the decoded UTF-8 bytes, or nullopt where the text must be refused.
    std::optional<std::string> value;
  };
  // The escape case passes an explicit length because its value contains a NUL: `aA` is 2 bytes,
  // the emoji 4 and the seven single-byte escapes 7, which makes 13.
  const Case cases[] = {
      {R"("plain")", "plain"},
      {R"("a\x41\u{1F600}\n\t\r\0\\\"\'")", std::string("aA\xF0\x9F\x98\x80\n\t\r\0\\\"'", 13)},
      {"\"one \\\n     two\"", "one two"},
      {R"(r"raw \n")", R"(raw \n)"},
      {R"##(r#"has "quote""#)##", R"(has "quote")"},
      {R"("\u{10_FFFF}")", "\xF4\x8F\xBF\xBF"},
      {R"("\x80")", std::nullopt},      // above 0x7F in a string
      {R"("\u{D800}")", std::nullopt},  // surrogate
      {R"("\u{110000}")", std::nullopt},
      {R"("\q")", std::nullopt},
      {R"(b"bytes")", std::nullopt},  // not a string literal
      {"21", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(string_value(c.text), c.value) << c.text;
}

// The value is read in the literal's own base with underscores dropped, so `0x15`, `0o25` and
// `0b1_0101` all give 21. The largest accepted number is UINT64_MAX, and one more is reported as
// too large, not wrapped.
TEST(Literal, IntegerValues) {
  struct Case {
    std::string text;
    std::optional<std::uint64_t> value;
    std::string suffix;
    std::string error;
  };
  const Case cases[] = {
      {"21", 21, "", ""},
      {"0x15", 21, "", ""},
      {"21u32", 21, "u32", ""},
      {"0b1_0101", 21, "", ""},
      {"0o25", 21, "", ""},
      {"1_000_000usize", 1000000, "usize", ""},
      {"0xFF_u8", 255, "u8", ""},
      {"18446744073709551615", UINT64_MAX, "", ""},
      {"18446744073709551616", std::nullopt, "", "number too large to fit in target type"},
      {"0xffffffffffffffffff", std::nullopt, "", "number too large to fit in target type"},
      {"0b102", std::nullopt, "", "invalid digit found in string"},
  };
  for (const auto& c : cases) {
    Result<IntegerValue, std::string> v = integer_value(c.text);
    // Has to be an ASSERT: the branch below dereferences the expected value, which is present only
    // if both sides agree on success.
    ASSERT_EQ(v.ok(), c.value.has_value()) << c.text;
    if (v) {
      EXPECT_EQ(v.value().value, *c.value) << c.text;
      EXPECT_EQ(v.value().suffix, c.suffix) << c.text;
    } else {
      EXPECT_EQ(v.error(), c.error) << c.text;
    }
  }
}

TEST(Literal, EncodersRoundTrip) {
  // The space after `\x7f` stops C++ from reading the `e` of `end` as another hex digit. The last
  // string needs its length of 5 to keep the embedded NUL and the `x` behind it.
  for (std::string v : {std::string("plain"), std::string("q\"b\\n\n\t\x01\x7f end"),
                        std::string("é ✓ \xF0\x9F\x98\x80"), std::string("nul\0x", 5)}) {
    std::string enc = encode_string(v);
    EXPECT_EQ(string_value(enc), v) << enc;
    EXPECT_TRUE(lex(enc)) << enc;
  }
  // Covers each byte value once, including quote, backslash and NUL. string_value refuses byte
  // strings, so the check is that the result lexes as exactly one token; an unescaped quote would
  // end it early.
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  std::string bytes = encode_byte_string(all);
  auto r = lex(bytes);
  ASSERT_TRUE(r);
  EXPECT_EQ(r.value().size(), 1u);
  EXPECT_EQ(Literal::u32_suffixed(7).text(), "7u32");
  EXPECT_EQ(Literal::usize_suffixed(12).text(), "12usize");
  // This value exceeds 32 bits, so a narrowing conversion on the way to the text would show.
  EXPECT_EQ(Literal::u64_suffixed(90194313216ull).text(), "90194313216u64");
}

TEST(Literal, StringEscapesFollowRust) {
  struct Case {
    const char* value;
    const char* literal;  // encode_string
    // Null skips the Debug comparison for that row.
    const char* debug;    // what `{:?}` shows
  };
  // clang-format off
  const Case cases[] = {
      {"a\"b\\c",        R"("a\"b\\c")",      R"("a\"b\\c")"},
      {"\x01\x1f\x7f",   R"("\u{1}\u{1f}\u{7f}")", R"("\u{1}\u{1f}\u{7f}")"},
      {"\xc2\x85",       "\"\xc2\x85\"",      R"("\u{85}")"},   // C1: only Debug escapes it
      // The bidirectional controls, at both ends of both ranges; the
      // compiler's lint refuses them raw in a literal.
      {"x\u202Ay",       R"("x\u{202a}y")",    R"("x\u{202a}y")"},
      {"\u202E",         R"("\u{202e}")",      R"("\u{202e}")"},
      {"\u2066\u2069",   R"("\u{2066}\u{2069}")", R"("\u{2066}\u{2069}")"},
      // Their neighbours are ordinary characters.
      {"\u2029\u202F\u2065\u206A", "\"\u2029\u202F\u2065\u206A\"", nullptr},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(encode_string(c.value), c.literal) << c.value;
    // Decoding must give the value back whether a character was written raw or escaped.
    EXPECT_EQ(string_value(c.literal), c.value) << c.literal;
    if (c.debug) {
      EXPECT_EQ(quote_rust_str(c.value, QuoteStyle::debug), c.debug) << c.value;
    }
  }
}

TEST(Ident, ValidatesLikeTheCompiler) {
  // Keywords such as `fn` and `self` count as valid identifiers here.
  for (const char* ok : {"a", "_", "_x", "fn", "é", "ñame", "Ω9", "a_b_1", "self"}) {
    EXPECT_TRUE(is_valid_ident(ok)) << ok;
  }
  for (const char* bad : {"", "1x", "a-b", "a b", "€", "\xff", "a\x01"}) {
    EXPECT_FALSE(is_valid_ident(bad)) << bad;
  }
  try {
    Ident::make("1x");
    FAIL() << "no panic";
  } catch (const Panic& p) {
    EXPECT_STREQ(p.what(), "`\"1x\"` is not a valid identifier");
  }
  try {
    // The explicit length matters: as a plain C string this would stop at the NUL and give the
    // valid name `a`. The message shows the NUL escaped, as `\0`.
    Ident::make(std::string("a\0b", 3));
    FAIL() << "no panic";
  } catch (const Panic& p) {
    EXPECT_STREQ(p.what(), "`\"a\\0b\"` is not a valid identifier");
  }
}

TEST(Template, FillsHolesAndKeepsAttributes) {
  TokenStream body = lex_ok("a + b");
  // `#[test]` is left alone because a bracket, not a name, follows the `#`. `#body` is used twice
  // although its stream was moved in once, so both places must receive the full tokens.
  TokenStream out = quote<R"(#[test] fn #name() -> u32 { for i in 0..#n { #body; } #body })">(
      "name"_h = Ident::make("go"), "n"_h = Literal::u32_suffixed(3), "body"_h = std::move(body));
  EXPECT_TRUE(tokens_match(out, "#[test] fn go() -> u32 { for i in 0..3u32 { a + b; } a + b }"));
  // The punct before a hole is Alone once filled, as if written by hand.
  const TokenStream& loop = out[8].group().stream();
  // Tokens 4 and 5 are the two dots of `0..3u32`, after `for`, `i`, `in` and `0`. In the template
  // text the second dot touches the `#` of the hole, which would make it Joint if that spacing
  // were kept.
  EXPECT_EQ(loop[4].punct().spacing(), Spacing::Joint);
  EXPECT_EQ(loop[5].punct().spacing(), Spacing::Alone);
}

TEST(Template, BorrowedStreamsAreCopied) {
  TokenStream shared = lex_ok("x");
  TokenStream a = quote<"(#s, #s)">("s"_h = shared);
  EXPECT_TRUE(tokens_match(a, "(x, x)"));
  EXPECT_EQ(shared.size(), 1u);
}

// Wrong, missing and unused fills do not compile (tests/template_errors); the
// run-time check behind them refuses holes that differ from the compile-time
// reading of the text.
TEST(Template, HolesThatDifferFromTheCompileTimeCheckPanic) {
  // The expected list names each hole once, in order of first appearance, so the second `#a` adds
  // no entry. A different order, a missing hole and an extra hole are each refused.
  constexpr std::string_view ab[] = {"a", "b"};
  constexpr std::string_view ba[] = {"b", "a"};
  EXPECT_NO_THROW(detail::CompiledTemplate("f(#a, #b, #a)", ab));
  EXPECT_THROW(detail::CompiledTemplate("f(#a, #b, #a)", ba), Panic);
  EXPECT_THROW(detail::CompiledTemplate("f(#a)", ab), Panic);
  EXPECT_THROW(detail::CompiledTemplate("f(#a, #b, #c)", ab), Panic);
}

TEST(Template, RepetitionsFillOneItemPerListEntry) {
  const std::vector<std::string> names = {"a", "b", "c"};
  const std::vector<std::string> types = {"u8", "u16", "u32"};
  auto ident = [](const std::string& s) { return Ident::make(s); };
  struct Case {
    std::size_t items;
    const char* expected;
  };
  for (const Case& c : {Case{0, "fn f() -> R"}, Case{1, "fn f(a: u8) -> R"},
                        Case{3, "fn f(a: u8, b: u16, c: u32) -> R"}}) {
    // Views of the first `c.items` entries let one pair of vectors serve all three lengths. With 0
    // items the parentheses must stay empty, with no stray separator.
    const std::span<const std::string> n(names.data(), c.items);
    const std::span<const std::string> t(types.data(), c.items);
    TokenStream out = quote<R"(fn f(#(#name: #type),*) -> #ret)">(
        "name"_h = each(n, ident), "type"_h = each(t, ident), "ret"_h = Ident::make("R"));
    EXPECT_TRUE(tokens_match(out, c.expected)) << c.expected;
  }
  // Without a separator, and with a single value repeated in every item.
  TokenStream base = lex_ok("x + 1");
  // The `;` sits inside the repeated part, so it ends every item, whereas a separator would appear
  // only between items.
  TokenStream out = quote<R"(#(let #name = #base;)* done)">("name"_h = each(names, ident),
                                                            "base"_h = std::move(base));
  EXPECT_TRUE(tokens_match(out, "let a = x + 1; let b = x + 1; let c = x + 1; done"));
}

TEST(Template, SeparatorJoinsAPunctuationCharacterBeforeIt) {
  // As in source text `Box<A>, B`: the `>` before the comma is Joint.
  std::vector<TokenStream> items;
  items.push_back(lex_ok("Box<A>"));
  items.push_back(lex_ok("B"));
  items.push_back(lex_ok("C"));
  TokenStream out = quote<R"((#(#item),*))">("item"_h = each(items));
  // The eight tokens are `Box`, `<`, `A`, `>`, `,`, `B`, `,`, `C`, so index 3 is the `>` and
  // indexes 4 and 6 are the commas. No comma follows the `>` in its own text, so its Joint spacing
  // has to come from the filling.
  const TokenStream& list = out[0].group().stream();
  EXPECT_TRUE(tokens_match(out, "(Box<A>, B, C)"));
  ASSERT_EQ(list.size(), 8u);
  EXPECT_EQ(list[3].punct().spacing(), Spacing::Joint);
  EXPECT_EQ(list[4].punct().spacing(), Spacing::Alone);
  EXPECT_EQ(list[6].punct().spacing(), Spacing::Alone);
  // The lists were borrowed, not consumed.
  EXPECT_EQ(items[0].size(), 4u);
}

TEST(Template, CallableFillsAreMadeWhereTheTextUsesThem) {
  // Named in the call in another order than the text uses them: the values
  // are still made in text order, a writer writes into the group it sits in,
  // and a writer list item likewise.
  std::vector<std::string> made;
  auto ident = [&](const char* text) {
    made.emplace_back(text);
    return Ident::make(text);
  };
  const std::vector<std::string> items = {"p", "q"};
  TokenStream out = quote<R"(#first { #second } [#(#item);*])">(
      "item"_h =
          each(items, [&](RustWriter& o, const std::string& s) { o.push(ident(s.c_str())); }),
      "second"_h = [&](RustWriter& o) { o.push(ident("b")); },
      "first"_h = [&] { return ident("a"); });
  EXPECT_TRUE(tokens_match(out, "a { b } [p; q]"));
  EXPECT_EQ(made, (std::vector<std::string>{"a", "b", "p", "q"}));
}

TEST(Template, RepetitionOverListsOfDifferentLengthsPanics) {
  const std::vector<std::string> two = {"a", "b"};
  const std::vector<std::string> one = {"c"};
  auto ident = [](const std::string& s) { return Ident::make(s); };
  // Lists of 2 and 1 entries must panic, not quietly stop at the shorter one.
  EXPECT_THROW((quote<R"(#(#x #y),*)">("x"_h = each(two, ident), "y"_h = each(one, ident))), Panic);
}

TEST(CompileError, RendersAtTheSpan) {
  GeneratorError e{"bad \"file\" \\ here", Span{42}};
  TokenStream t = e.to_compile_error();
  EXPECT_TRUE(tokens_match(t, R"(::core::compile_error!{"bad \"file\" \\ here"})"));
  std::vector<const TokenTree*> all;
  // Iterating visits top-level tokens only, so the string inside the braces is added by hand. It
  // is in token 7, after the four colons, `core`, `compile_error` and `!`.
  for (const auto& tt : t) all.push_back(&tt);
  all.push_back(&t[7].group().stream()[0]);
  for (const auto* tt : all) EXPECT_EQ(tt->span().id, 42u);
  // Decoding the literal must return the original message, which shows that its quotes and
  // backslash were escaped correctly.
  EXPECT_EQ(string_value(t[7].group().stream()[0].literal().text()), e.message);
}

}  // namespace
}  // namespace hostgen
