// The reader's word-at-a-time paths (runs of white space, the scan to a
// string's first special byte) and its line counting, checked against plain
// byte-by-byte expectations at every alignment a word can have.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "hostgen.h"
#include "json/reader.h"

namespace hostgen {
namespace {

// Line (from 1) and byte column (from 1) of `offset`, counted the slow way.
std::pair<std::size_t, std::size_t> naive_position(const std::string& text, std::size_t offset) {
  std::size_t line = 1, line_start = 0;
  for (std::size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  return {line, offset - line_start + 1};
}

// White space of `n` bytes in one of several shapes.
std::string whitespace(int shape, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) {
    switch (shape) {
      case 0:  // indentation
        out += ' ';
        break;
      case 1:  // a newline, then indentation
        out += i == 0 ? '\n' : ' ';
        break;
      case 2:  // CRLF lines with tabs between
        out += "\r\n\t"[i % 3];
        break;
      default:  // spaces broken by a newline every seventh byte
        out += i % 7 == 6 ? '\n' : ' ';
        break;
    }
  }
  return out;
}

// Every function records where its value starts, whatever white space (of
// every length around a word's size) came before it, and a syntax error
// after such white space is placed where a byte-by-byte count puts it.
TEST(JsonReaderFastPaths, WhiteSpaceRunsAndPositions) {
  for (int shape = 0; shape < 4; ++shape) {
    std::string text = "{\"modules\": [{\"name\": \"m\", \"export\": \"m\", \"functions\": [";
    std::vector<std::size_t> starts;
    for (int n = 0; n <= 20; ++n) {
      if (n != 0) text += ',';
      text += whitespace(shape, n);
      starts.push_back(text.size());
      text += "{\"export\":" + whitespace(shape, 20 - n) + "\"_\"," + whitespace(shape, n) +
              "\"name\": \"f\", \"args\": [], \"return\": \"Val\"" + whitespace(shape, n) + "}";
    }
    text += whitespace(shape, 9) + "]}]}" + whitespace(shape, 17);
    auto parsed = parse_description(text);
    ASSERT_TRUE(parsed.ok()) << "shape " << shape << ": " << parsed.error().message();
    const std::vector<Function>& fns = parsed.value().modules.at(0).functions;
    ASSERT_EQ(fns.size(), starts.size());
    const LineIndex lines(text);
    for (std::size_t i = 0; i < fns.size(); ++i) {
      EXPECT_EQ(fns[i].at.offset, starts[i]) << "shape " << shape << " function " << i;
      json::Position p = lines.char_position(fns[i].at.offset);
      EXPECT_EQ(std::make_pair(p.line, p.column), naive_position(text, starts[i]))
          << "shape " << shape << " function " << i;
    }

    for (int n = 0; n <= 20; ++n) {
      std::string bad = "[1," + whitespace(shape, n) + "x]";
      auto [line, column] = naive_position(bad, 3 + static_cast<std::size_t>(n) + 1);
      try {
        json::Reader r(bad);
        r.skip_value();
        ADD_FAILURE() << "accepted " << bad;
      } catch (const json::Error& e) {
        EXPECT_EQ(e.message(), "expected value at line " + std::to_string(line) + " column " +
                                   std::to_string(column - 1))
            << "shape " << shape << " run " << n;
      }
    }
  }
}

// A string's special byte is found at each of the positions it can have in
// a word: its text decodes whole and its errors point at that byte.
TEST(JsonReaderFastPaths, FirstSpecialByteAtEveryOffset) {
  struct Special {
    const char* name;
    std::string raw;      // written into the string after the prefix
    std::string decoded;  // what it reads as ("" with an error)
    std::string message;  // the error's message, before " at line 1 column C"
    std::size_t at;       // the error's column, relative to the special byte
  };
  const Special specials[] = {
      {"end of string", "", "", "", 0},
      {"escape", "\\n\\\"x", "\n\"x", "", 0},
      {"two-byte UTF-8", "\xC3\xA9z", "\xC3\xA9z", "", 0},
      {"four-byte UTF-8", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", "", 0},
      {"control character", "\x01", "",
       "control character (\\u0000-\\u001F) found while parsing a string", 1},
      {"invalid UTF-8", "\xFF", "", "invalid UTF-8", 1},
  };
  for (const Special& s : specials) {
    for (std::size_t prefix = 0; prefix <= 24; ++prefix) {
      std::string body;
      for (std::size_t i = 0; i < prefix; ++i) body += static_cast<char>('a' + i % 26);
      // A long plain tail after the special byte keeps later words in play.
      const std::string text = "\"" + body + s.raw + "tail-of-plain-text\"";
      std::string value;
      try {
        json::Reader r(text);
        r.read_string(value);
        r.finish();
        EXPECT_EQ(s.message, "") << s.name << " after " << prefix;
        EXPECT_EQ(value, body + s.decoded + "tail-of-plain-text") << s.name << " after " << prefix;
      } catch (const json::Error& e) {
        EXPECT_EQ(e.message(), s.message + " at line 1 column " + std::to_string(1 + prefix + s.at))
            << s.name << " after " << prefix;
      }
      // A key takes the same scan without keeping its text.
      const std::string object = "{" + text + ": 1}";
      json::Reader keys(object);
      keys.begin_object("a map");
      std::string_view key;
      if (s.message.empty()) {
        ASSERT_TRUE(keys.next_key(key));
        EXPECT_EQ(std::string(key), body + s.decoded + "tail-of-plain-text");
      } else {
        EXPECT_THROW(keys.next_key(key), json::Error) << s.name << " after " << prefix;
      }
    }
  }
}

}  // namespace
}  // namespace hostgen
