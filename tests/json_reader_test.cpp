// The strict JSON pull reader: what it accepts, what it rejects and with
// which message and position, the pull interface, and its limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/reader.h"
#include "line_index.h"

namespace hostgen::json {
namespace {

// A streaming reader of `text`: `head` bytes at first, then `chunk` bytes
// (or fewer) per read.
Reader streamed(std::string_view text, std::size_t head, std::size_t chunk) {
  head = std::min(head, text.size());
  return Reader(text.substr(0, head),
                [rest = text.substr(head), chunk](char* into, std::size_t capacity) mutable {
                  std::size_t n = std::min({chunk, capacity, rest.size()});
                  std::copy_n(rest.data(), n, into);
                  rest.remove_prefix(n);
                  return n;
                });
}

// Reads `text` as one JSON value of any kind followed by nothing but white
// space. Gives "" when accepted, otherwise the reader's message. Streaming
// readers (a byte at a time, and in uneven chunks after a head) must give
// the same message at the same offset, and the offset must be where the
// line and column point.
std::string check(std::string_view text) {
  auto run = [](Reader r) {
    try {
      r.skip_value();
      r.finish();
      return std::string();
    } catch (const Error& e) {
      return e.message() + " @" + std::to_string(e.offset());
    }
  };
  std::string whole = run(Reader(text));
  if (text.size() < 4096) {
    EXPECT_EQ(run(streamed(text, 0, 1)), whole) << "a byte at a time: " << text;
    EXPECT_EQ(run(streamed(text, 2, 3)), whole) << "in chunks of 3: " << text;
  } else {
    EXPECT_EQ(run(streamed(text, 65536, 100003)), whole) << "in chunks of 100003";
  }
  if (whole.empty()) return whole;
  try {
    Reader r(text);
    r.skip_value();
    r.finish();
  } catch (const Error& e) {
    const Position p = LineIndex(text).char_position(e.offset());
    EXPECT_EQ(p.line, e.line()) << text;
    // Column 0 is the boundary before a line's first byte: that byte.
    EXPECT_EQ(p.column, std::max<std::size_t>(e.column(), 1)) << text;
  }
  return whole.substr(0, whole.rfind(" @"));
}

// A failure keeps what went wrong and where as fields; the message is made
// from them.
TEST(JsonReader, ErrorsKeepCodeLineAndColumn) {
  struct Case {
    std::string_view text;
    Code code;
    std::string_view what;
    std::size_t line, column;
  };
  const Case cases[] = {
      {"[1,\n 2,]", Code::TrailingComma, "trailing comma", 2, 4},
      {"{\"a\" 1}", Code::ExpectedColon, "expected `:`", 1, 6},
      {"", Code::EofWhileParsingValue, "EOF while parsing a value", 1, 0},
  };
  for (const Case& c : cases) {
    try {
      Reader r(c.text);
      r.skip_value();
      r.finish();
      ADD_FAILURE() << c.text << ": accepted";
    } catch (const Error& e) {
      EXPECT_EQ(e.code(), c.code) << c.text;
      EXPECT_EQ(e.text(), c.what) << c.text;
      EXPECT_EQ(e.line(), c.line) << c.text;
      EXPECT_EQ(e.column(), c.column) << c.text;
      EXPECT_EQ(e.message(), std::string(c.what) + " at line " + std::to_string(c.line) +
                                 " column " + std::to_string(c.column));
    }
  }
  // A message made by the caller (a type or field error) is carried as text.
  try {
    Reader r("  5");
    std::string s;
    r.read_string(s);
    ADD_FAILURE() << "a number read as a string";
  } catch (const Error& e) {
    EXPECT_EQ(e.code(), Code::Message);
    EXPECT_EQ(e.text(), "invalid type: integer `5`, expected a string");
    EXPECT_EQ(e.message(), "invalid type: integer `5`, expected a string at line 1 column 3");
  }
}

TEST(JsonReader, AcceptsValidDocuments) {
  const std::vector<std::string> valid = {
      // Scalars at the top level.
      "null",
      "true",
      "false",
      "0",
      "-0",
      "12",
      "-7",
      "1.5",
      "-0.25e+2",
      "1E9",
      "2e-3",
      "1e400",  // valid syntax; only reading it as a number fails
      "\"\"",
      "\"plain\"",
      // White space of all four kinds around and between tokens.
      " \t\r\n[ 1 ,\n2\t]\r\n ",
      // Containers, empty and nested.
      "[]",
      "{}",
      "[[], {}, [[]], {\"a\": {\"b\": []}}]",
      "{\"a\": 1, \"a\": 2}",  // duplicate keys are the record mapping's business
      "{\"\": null}",
      // Every escape, and surrogate pairs.
      R"("\" \\ \/ \b \f \n \r \t \u0000 \u00e9 \uFFFF \ud83d\ude00")",
      // UTF-8 of every length, including the last scalar value.
      "\"\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF\"",
      // DEL is not a control character for JSON.
      "\"\x7F\"",
  };
  for (const std::string& text : valid) EXPECT_EQ(check(text), "") << text;
}

struct Rejected {
  const char* why;
  std::string text;
  std::string message;
};

TEST(JsonReader, RejectsInvalidDocumentsWithPosition) {
  const std::vector<Rejected> cases = {
      {"empty document", "", "EOF while parsing a value at line 1 column 0"},
      {"only white space", "  \n", "EOF while parsing a value at line 2 column 0"},
      {"block comment", "[1 /* c */]", "expected `,` or `]` at line 1 column 4"},
      {"line comment", "// c\n1", "expected value at line 1 column 1"},
      {"trailing comma in array", "[1,]", "trailing comma at line 1 column 4"},
      {"trailing comma in object", "{\"a\":1,}", "trailing comma at line 1 column 8"},
      {"trailing comma, white space", "[1,\n ]", "trailing comma at line 2 column 2"},
      {"leading zero", "01", "invalid number at line 1 column 2"},
      {"negative leading zero", "[-01]", "invalid number at line 1 column 4"},
      {"plus sign", "+1", "expected value at line 1 column 1"},
      {"no integer part", ".5", "expected value at line 1 column 1"},
      {"no fraction digits", "[1.]", "invalid number at line 1 column 4"},
      {"no fraction digits at the end", "1.", "EOF while parsing a value at line 1 column 2"},
      {"no exponent digits", "[1e+]", "invalid number at line 1 column 5"},
      {"no exponent digits at the end", "1e", "EOF while parsing a value at line 1 column 2"},
      {"lone minus", "-", "EOF while parsing a value at line 1 column 1"},
      {"minus then letter", "-a", "invalid number at line 1 column 2"},
      {"hex number", "0x1", "trailing characters at line 1 column 2"},
      {"NaN", "NaN", "expected value at line 1 column 1"},
      {"Infinity", "[Infinity]", "expected value at line 1 column 2"},
      {"negative Infinity", "-Infinity", "invalid number at line 1 column 2"},
      {"single quotes", "['a']", "expected value at line 1 column 2"},
      {"bare word", "[nul]", "expected ident at line 1 column 5"},
      {"truncated literal", "tru", "EOF while parsing a value at line 1 column 3"},
      {"capitalised literal", "True", "expected value at line 1 column 1"},
      {"raw tab in string", "\"a\tb\"",
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      // The column of a raw newline is that of the line it starts.
      {"raw newline in string", "\"a\nb\"",
       "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
      {"raw NUL in string", std::string("\"\0\"", 3),
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 2"},
      {"unknown escape", R"("\x")", "invalid escape at line 1 column 3"},
      {"escaped single quote", R"("\'")", "invalid escape at line 1 column 3"},
      {"non-hex digit in \\u", R"("\u12G4")", "invalid escape at line 1 column 6"},
      {"short \\u at the end", R"("\u12)", "EOF while parsing a string at line 1 column 5"},
      {"lone trailing surrogate", R"("\uDC00")",
       "lone trailing surrogate in hex escape at line 1 column 7"},
      {"leading surrogate then quote", R"("\uD800")",
       "unexpected end of hex escape at line 1 column 8"},
      {"leading surrogate then other escape", R"("\uD800\n")",
       "unexpected end of hex escape at line 1 column 9"},
      {"leading surrogate then non-surrogate", R"("\uD800\u0041")",
       "lone leading surrogate in hex escape at line 1 column 13"},
      {"reversed surrogate pair", R"("\uDE00\uD83D")",
       "lone trailing surrogate in hex escape at line 1 column 7"},
      {"two leading surrogates", R"("\uD83D\uD83D")",
       "lone leading surrogate in hex escape at line 1 column 13"},
      {"unterminated string", "\"abc", "EOF while parsing a string at line 1 column 4"},
      {"backslash at the end", "\"ab\\", "EOF while parsing a string at line 1 column 4"},
      {"invalid UTF-8 byte", "\"a\xFF\"", "invalid UTF-8 at line 1 column 3"},
      {"overlong encoding", "\"\xC0\xAF\"", "invalid UTF-8 at line 1 column 2"},
      {"encoded surrogate", "\"\xED\xA0\x80\"", "invalid UTF-8 at line 1 column 2"},
      {"beyond U+10FFFF", "\"\xF4\x90\x80\x80\"", "invalid UTF-8 at line 1 column 2"},
      {"truncated sequence", "\"\xE2\x82\"", "invalid UTF-8 at line 1 column 2"},
      {"stray continuation byte", "[\"ok\", \"\x80\"]", "invalid UTF-8 at line 1 column 9"},
      {"invalid UTF-8 outside strings", "[1, \xFE]", "invalid UTF-8 at line 1 column 5"},
      {"byte-order mark", "\xEF\xBB\xBF{}", "byte-order mark is not allowed at line 1 column 1"},
      {"second value", "1 2", "trailing characters at line 1 column 3"},
      {"text after object", "{}\nx", "trailing characters at line 2 column 1"},
      {"extra closing bracket", "[]]", "trailing characters at line 1 column 3"},
      {"unclosed array", "[1", "EOF while parsing a list at line 1 column 2"},
      {"unclosed object", "{\"a\":1", "EOF while parsing an object at line 1 column 6"},
      {"object ends after key", "{\"a\"", "EOF while parsing an object at line 1 column 4"},
      {"object ends after colon", "{\"a\":", "EOF while parsing a value at line 1 column 5"},
      {"array ends after comma", "[1,", "EOF while parsing a value at line 1 column 3"},
      {"missing comma", "[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"missing comma in object", "{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
      {"missing colon", "{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"equals for colon", "{\"a\"=1}", "expected `:` at line 1 column 5"},
      {"number as key", "{1:2}", "key must be a string at line 1 column 2"},
      {"bare key", "{a:1}", "key must be a string at line 1 column 2"},
      {"leading comma in object", "{,}", "key must be a string at line 1 column 2"},
      {"leading comma in array", "[,1]", "expected value at line 1 column 2"},
      {"mismatched bracket", "[}", "expected value at line 1 column 2"},
      {"mismatched brace", "{\"a\":[1}", "expected `,` or `]` at line 1 column 8"},
      {"error on a later line", "[\n  1,\n  x\n]", "expected value at line 3 column 3"},
  };
  for (const Rejected& c : cases) EXPECT_EQ(check(c.text), c.message) << c.why;
}

// Nesting, read or skipped, is bounded by the depth budget.
TEST(JsonReader, NestingIsBounded) {
  auto nested = [](int depth, char open, std::string_view inner, char close) {
    std::string s;
    for (int i = 0; i < depth; ++i) {
      s += open;
      if (open == '{') s += "\"k\":";
    }
    s += inner;
    s.append(static_cast<std::size_t>(depth), close);
    return s;
  };
  const int deepest = Reader::kMaxDepth - 1;
  EXPECT_EQ(check(nested(deepest, '[', "", ']')), "");
  EXPECT_EQ(check(nested(deepest, '{', "1", '}')), "");
  EXPECT_EQ(check(nested(deepest + 1, '[', "", ']')),
            "recursion limit exceeded at line 1 column 128");
  EXPECT_EQ(check(nested(deepest + 1, '{', "1", '}')),
            "recursion limit exceeded at line 1 column 636");
  // Depth is given back when a container closes: many shallow siblings pass.
  std::string siblings = "[";
  for (int i = 0; i < 1000; ++i) siblings += nested(100, '[', "", ']') + ",";
  siblings += "0]";
  EXPECT_EQ(check(siblings), "");

  // A million open brackets fail fast, without exhausting the stack.
  std::string deep(1'000'000, '[');
  EXPECT_EQ(check(deep), "recursion limit exceeded at line 1 column 128");
  std::string deep_objects;
  for (int i = 0; i < 200'000; ++i) deep_objects += "{\"a\":";
  EXPECT_EQ(check(deep_objects), "recursion limit exceeded at line 1 column 636");
}

// A 100 MB string is read and skipped in one linear pass.
TEST(JsonReader, HugeStringInLinearTime) {
  const std::size_t size = 100u << 20;
  std::string text;
  text.reserve(size + 16);
  text += "[\"";
  text.append(size, 'a');
  text += "\\n\xC3\xA9\"]";
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(check(text), "");
  Reader r(text);
  r.begin_array("a sequence");
  ASSERT_TRUE(r.next_element());
  std::string value;
  r.read_string(value);
  EXPECT_FALSE(r.next_element());
  r.finish();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(value.size(), size + 3);
  EXPECT_EQ(value.substr(size), "\n\xC3\xA9");
  // A quadratic scan would take hours; linear ones take well under a second.
  EXPECT_LT(seconds, 10.0);

  // Unterminated, it is an error at its end, not a crash.
  text.resize(size);
  EXPECT_EQ(check(text), "EOF while parsing a string at line 1 column " + std::to_string(size));
}

TEST(JsonReader, PullsMembersAndElementsInDocumentOrder) {
  const std::string text = R"({"b": [1, "two", null], "a": {"x": true}, "k\u00e9y": false})";
  Reader r(text);
  r.begin_object("a map");
  std::vector<std::string> keys;
  std::string_view key;

  ASSERT_TRUE(r.next_key(key));
  keys.emplace_back(key);
  EXPECT_EQ(r.peek_kind(), Kind::Array);
  r.begin_array("a sequence");
  ASSERT_TRUE(r.next_element());
  EXPECT_EQ(r.read_u32(), 1u);
  ASSERT_TRUE(r.next_element());
  std::string s;
  r.read_string(s);
  EXPECT_EQ(s, "two");
  ASSERT_TRUE(r.next_element());
  EXPECT_TRUE(r.read_null());
  EXPECT_FALSE(r.next_element());

  ASSERT_TRUE(r.next_key(key));
  keys.emplace_back(key);
  EXPECT_FALSE(r.read_null());  // not null: nothing consumed
  EXPECT_EQ(r.peek_kind(), Kind::Object);
  r.skip_value();

  ASSERT_TRUE(r.next_key(key));
  keys.emplace_back(key);  // the escape in the key is decoded
  EXPECT_FALSE(r.read_bool());
  EXPECT_FALSE(r.next_key(key));
  r.finish();
  EXPECT_EQ(keys, (std::vector<std::string>{"b", "a", "k\xC3\xA9y"}));
}

TEST(JsonReader, DecodesStrings) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"("")", ""},
      {R"("abc")", "abc"},
      {R"("\"\\\/")", "\"\\/"},
      {R"("\b\f\n\r\t")", "\b\f\n\r\t"},
      {R"("\u0000")", std::string(1, '\0')},
      {R"("\u00e9\u20AC")", "\xC3\xA9\xE2\x82\xAC"},
      {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
      {R"("\uDBFF\uDFFF")", "\xF4\x8F\xBF\xBF"},
      {R"("a\nb" )", "a\nb"},
      {"\"\xE2\x82\xAC plain\"", "\xE2\x82\xAC plain"},
      // Long enough for the word-at-a-time scan, specials at every offset.
      {R"("0123456789abcdef\"0123456789\\x")", "0123456789abcdef\"0123456789\\x"},
  };
  for (const auto& [text, expected] : cases) {
    Reader r(text);
    std::string out = "stale";
    r.read_string(out);
    r.finish();
    EXPECT_EQ(out, expected) << text;
  }
}

TEST(JsonReader, ReadsNumbersAsRustDoes) {
  struct Case {
    std::string text;
    std::string described;  // as in an invalid-type message
  };
  const std::vector<Case> cases = {
      {"0", "integer `0`"},
      {"18446744073709551615", "integer `18446744073709551615`"},
      {"-1", "integer `-1`"},
      {"-9223372036854775808", "integer `-9223372036854775808`"},
      // Integers beyond 64 bits, and -0, are floating point.
      {"18446744073709551616", "floating point `18446744073709552000.0`"},
      {"-9223372036854775809", "floating point `-9223372036854776000.0`"},
      {"-0", "floating point `-0.0`"},
      {"1.5", "floating point `1.5`"},
      {"1e3", "floating point `1000.0`"},
      {"1.0", "floating point `1.0`"},
      {"1e21", "floating point `1000000000000000000000.0`"},
      {"1.5e-7", "floating point `0.00000015`"},
      {"0.1", "floating point `0.1`"},
      {"123.456e1", "floating point `1234.56`"},
      {"1e-400", "floating point `0.0`"},
      {"-1e-400", "floating point `-0.0`"},
      {"0.0000000000000000000000000000001e-300", "floating point `0.0`"},
  };
  for (const Case& c : cases) {
    Reader r(c.text);
    EXPECT_EQ(describe(r.read_number()), c.described) << c.text;
    r.finish();
  }
  EXPECT_EQ(check("[1e400]"), "");  // skipping checks only the syntax
  for (const std::string& big :
       std::vector<std::string>{"1e400", "-1e400", "1" + std::string(400, '0'),
                                "100000000000000000000e300", "0.001e312"}) {
    Reader r(big);
    try {
      r.read_number();
      ADD_FAILURE() << big << " was read";
    } catch (const Error& e) {
      EXPECT_EQ(e.message(), "number out of range at line 1 column " + std::to_string(big.size()));
    }
  }
}

// What a typed read says when the value is of another type or out of range.
TEST(JsonReader, TypeAndValueMessages) {
  struct Case {
    std::string text;
    bool want_u32;  // else a string
    std::string message;
  };
  const std::vector<Case> cases = {
      {"5", false, "invalid type: integer `5`, expected a string at line 1 column 1"},
      {"-12", false, "invalid type: integer `-12`, expected a string at line 1 column 3"},
      {"2.5", false, "invalid type: floating point `2.5`, expected a string at line 1 column 3"},
      {"true", false, "invalid type: boolean `true`, expected a string at line 1 column 4"},
      {" false", false, "invalid type: boolean `false`, expected a string at line 1 column 6"},
      {"null", false, "invalid type: null, expected a string at line 1 column 4"},
      {"[\"a\"]", false, "invalid type: sequence, expected a string at line 1 column 0"},
      {"  {}", false, "invalid type: map, expected a string at line 1 column 2"},
      {"\"a\"", true, "invalid type: string \"a\", expected u32 at line 1 column 3"},
      {R"("q\"\n\u0001")", true,
       R"(invalid type: string "q\"\n\u{1}", expected u32 at line 1 column 13)"},
      {"4294967296", true, "invalid value: integer `4294967296`, expected u32 at line 1 column 10"},
      {"-1", true, "invalid value: integer `-1`, expected u32 at line 1 column 2"},
      {"21.0", true, "invalid type: floating point `21.0`, expected u32 at line 1 column 4"},
      {"2e1", true, "invalid type: floating point `20.0`, expected u32 at line 1 column 3"},
      {"-0", true, "invalid type: floating point `-0.0`, expected u32 at line 1 column 2"},
      {"false", true, "invalid type: boolean `false`, expected u32 at line 1 column 5"},
      // A malformed value is reported as such, not as a type mismatch.
      {"nul", true, "EOF while parsing a value at line 1 column 3"},
      {"\"a", false, "EOF while parsing a string at line 1 column 2"},
      {"+1", true, "expected value at line 1 column 1"},
      {"1e999", true, "number out of range at line 1 column 5"},
  };
  for (const Case& c : cases) {
    std::string got;
    try {
      Reader r(c.text);
      std::string s;
      if (c.want_u32) {
        r.read_u32();
      } else {
        r.read_string(s);
      }
      got = "accepted";
    } catch (const Error& e) {
      got = e.message();
    }
    EXPECT_EQ(got, c.message) << c.text;
  }
  Reader r("4294967295");
  EXPECT_EQ(r.read_u32(), 4294967295u);
}

// Values' offsets, and their lines and columns through a line index of the
// text: CRLF ends a line once, an empty line counts, the last line has no
// end, and an offset past the end stays on the last line.
TEST(JsonReader, PositionsOfValues) {
  const std::string text = "[\n  1,\r\n\n    {\"a\": 2}, [], \"x\"\n]";
  Reader r(text);
  r.begin_array("a sequence");
  const LineIndex lines(text);
  std::vector<std::pair<std::size_t, std::size_t>> seen;
  while (r.next_element()) {
    Position p = lines.char_position(r.value_offset());
    seen.emplace_back(p.line, p.column);
    r.skip_value();
  }
  EXPECT_EQ(seen,
            (std::vector<std::pair<std::size_t, std::size_t>>{{2, 3}, {4, 5}, {4, 15}, {4, 19}}));
  struct Case {
    std::size_t offset, line, column;
  };
  for (const Case& c : {Case{0, 1, 1}, Case{1, 1, 2}, Case{6, 2, 5}, Case{7, 2, 6},
                        Case{text.size() - 1, 5, 1}, Case{text.size() + 3, 5, 5}}) {
    Position p = lines.char_position(c.offset);
    EXPECT_EQ(std::make_pair(p.line, p.column), std::make_pair(c.line, c.column)) << c.offset;
  }
  Position empty = LineIndex("").char_position(0);
  EXPECT_EQ(std::make_pair(empty.line, empty.column),
            std::make_pair(std::size_t{1}, std::size_t{1}));
}

// Columns in characters: multi-byte characters before an offset count once,
// on its line only; an offset past the end counts on from the last line.
TEST(JsonReader, LineIndexColumnsInCharacters) {
  const std::string text = "\u00e9\n  \"Gr\u00f6\u00dfe \u2192\" x";
  const LineIndex lines(text);
  struct Case {
    std::size_t offset, line, column;
  };
  const std::size_t x = text.find('x');
  for (const Case& c : {Case{0, 1, 1}, Case{2, 1, 2}, Case{3, 2, 1}, Case{5, 2, 3}, Case{x, 2, 13},
                        Case{text.size() + 2, 2, 16}}) {
    Position p = lines.char_column_position(c.offset);
    EXPECT_EQ(std::make_pair(p.line, p.column), std::make_pair(c.line, c.column)) << c.offset;
  }
}

// Lines that cross the index's 64 KiB blocks, one longer than a block, and
// offsets at and around every block boundary agree with a plain count.
TEST(JsonReader, LineIndexAcrossBlocks) {
  std::string text;
  for (std::size_t length : {10u, 70000u, 0u, 0u, 65535u, 3u, 150000u, 65536u, 1u}) {
    text.append(length, 'x');
    text += '\n';
  }
  text += "last";
  const LineIndex lines(text);
  std::vector<std::size_t> offsets;
  for (std::size_t o = 0; o <= text.size() + 2; o += 4093) offsets.push_back(o);
  for (std::size_t b = 65536; b <= text.size(); b += 65536) {
    offsets.insert(offsets.end(), {b - 1, b, b + 1});
  }
  offsets.push_back(text.size());
  for (std::size_t o : offsets) {
    std::size_t line = 1, line_start = 0;
    for (std::size_t i = 0; i < std::min(o, text.size()); ++i) {
      if (text[i] == '\n') {
        ++line;
        line_start = i + 1;
      }
    }
    Position p = lines.char_position(o);
    EXPECT_EQ(std::make_pair(p.line, p.column), std::make_pair(line, o - line_start + 1)) << o;
  }
}

}  // namespace
}  // namespace hostgen::json
