// The diagnostic renderings: rustc-style text with its source excerpt, and
// JSON lines.
#include "diagnostic.h"

#include <gtest/gtest.h>

#include <string>

namespace hostgen::cli {
namespace {

Diagnostic at(Level level, std::string message, std::uint32_t line, std::uint32_t column,
              std::size_t offset, std::vector<std::string> notes = {}) {
  Diagnostic d;
  d.level = level;
  d.code = "test";
  d.message = std::move(message);
  d.file = "env.json";
  d.line = line;
  d.column = column;
  d.offset = offset;
  d.notes = std::move(notes);
  return d;
}

TEST(DiagnosticText, Excerpts) {
  const std::string source =
      "{\"modules\": [\n"
      "  {\"name\": \"m\", \"export\": 5}\n"
      "]}\n";
  const std::string ten_lines = std::string(9, '\n') + "\t\"x\": 1\n";
  // The bracket and 100 a's put the "!" at offset 101. The expected excerpt keeps 60 bytes before
  // it and 80 from it on; the caret is indented 63, three of them for the leading dots.
  const std::string long_line = "[" + std::string(100, 'a') + "!" + std::string(100, 'b') + "]";
  struct Case {
    const char* what;
    Diagnostic d;
    std::string source;
    std::string expected;
  };
  // The caret has to follow the text as shown, not the source bytes. In the escape case the indent
  // is 1 for the quote, 6 + 8 + 8 for the three escapes, 2 for the wide character and 2 for the
  // quote and space: 27.
  const Case cases[] = {
      {"caret under the offset, line width 1", at(Level::Error, "invalid type", 2, 27, 40), source,
       "error: invalid type\n"
       " --> env.json:2:27\n"
       "  |\n"
       "2 |   {\"name\": \"m\", \"export\": 5}\n"
       "  |                           ^\n"},
      {"gutter as wide as the line number; a tab shown as four spaces",
       at(Level::Warning, "odd", 10, 2, 10, {"help: did you mean `y`?"}), ten_lines,
       "warning: odd\n"
       "  --> env.json:10:2\n"
       "   |\n"
       "10 |     \"x\": 1\n"
       "   |     ^\n"
       "   = help: did you mean `y`?\n"},
      {"no position: header and notes only",
       at(Level::Error, "proc macro panicked", 0, 0, 0, {"help: message: a\nb"}), source,
       "error: proc macro panicked\n"
       "  = help: message: a\nb\n"},
      {"an offset past the text: no excerpt", at(Level::Note, "gone", 1, 1, 999), source,
       "note: gone\n"
       " --> env.json:1:1\n"},
      {"a long line is cut around the position", at(Level::Error, "here", 1, 102, 101), long_line,
       "error: here\n"
       " --> env.json:1:102\n"
       "  |\n"
       "1 | ..." +
           std::string(60, 'a') + "!" + std::string(79, 'b') +
           "...\n"
           "  | " +
           std::string(63, ' ') + "^\n"},
      {"controls, bidirectional and invisible characters escaped; wide ones count two",
       at(Level::Warning, "name \xE2\x80\xAE", 1, 9, 14),
       "\"\x1b\xE2\x80\xAE\xE2\x80\x8B\xF0\x9F\x98\x80\" x",
       "warning: name \\u{202e}\n"
       " --> env.json:1:9\n"
       "  |\n"
       "1 | \"\\u{1b}\\u{202e}\\u{200b}\xF0\x9F\x98\x80\" x\n"
       "  | " +
           std::string(27, ' ') + "^\n"},
      {"invalid UTF-8 shown as bytes", at(Level::Error, "bad", 1, 3, 2),
       "a\xff"
       "b",
       "error: bad\n"
       " --> env.json:1:3\n"
       "  |\n"
       "1 | a\\xffb\n"
       "  |      ^\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(render_text(c.d, c.source, false), c.expected) << c.what;
  }
  // Given only the bytes from 13 on (the line break before line 2), the
  // excerpt is the same; from 30 on, it is marked as cut.
  Diagnostic d = at(Level::Error, "invalid type", 2, 27, 40);
  // The last argument is the offset at which the given bytes begin; the diagnostic keeps its
  // offset in the whole file, so the caret is at 40 - 13 = 27 within them.
  EXPECT_EQ(render_text(d, std::string_view(source).substr(13), false, 13),
            render_text(d, source, false));
  EXPECT_EQ(render_text(d, std::string_view(source).substr(30), false, 30),
            "error: invalid type\n"
            " --> env.json:2:27\n"
            "  |\n"
            "2 | ...\"export\": 5}\n"
            "  |              ^\n");
}

TEST(DiagnosticText, ColourOnlyWhenAsked) {
  Diagnostic d = at(Level::Error, "bad", 1, 1, 0);
  std::string plain = render_text(d, "x", false);
  std::string coloured = render_text(d, "x", true);
  EXPECT_EQ(plain.find('\x1b'), std::string::npos);
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test.
  EXPECT_EQ(coloured.rfind("\x1b[1;31merror\x1b[0m", 0), 0u) << coloured;
  // Stripping the colour codes gives the plain text back.
  std::string stripped;
  for (std::size_t i = 0; i < coloured.size(); ++i) {
    if (coloured[i] == '\x1b') {
      // This lands on the closing "m", and the loop's increment then steps past it.
      i = coloured.find('m', i);
      continue;
    }
    stripped.push_back(coloured[i]);
  }
  EXPECT_EQ(stripped, plain);
  // An explicit choice wins over the descriptor; only Auto depends on what it refers to.
  EXPECT_TRUE(use_colour(ColorChoice::Always, -1));
  EXPECT_FALSE(use_colour(ColorChoice::Never, 2));
  EXPECT_FALSE(use_colour(ColorChoice::Auto, -1));  // not a terminal
}

TEST(DiagnosticJson, OneObjectPerLine) {
  // The message has one character for each kind of escape: a quote, controls with a short form, a
  // control without one, and a byte that is not UTF-8, which becomes U+FFFD.
  Diagnostic d = at(Level::Warning, "say \"hi\"\n\t\x01\xff", 3, 5, 42, {"help: x"});
  d.code = "unknown-member";
  EXPECT_EQ(render_json(d),
            "{\"level\":\"warning\",\"code\":\"unknown-member\",\"message\":\"say "
            "\\\"hi\\\"\\n\\t\\u0001\\ufffd\",\"file\":\"env.json\",\"line\":3,\"column\":5,"
            "\"offset\":42,\"notes\":[\"help: x\"]}\n");
  // Without a position the three numbers are null rather than 0, and the empty fields keep their
  // keys.
  Diagnostic none;
  none.message = "m";
  EXPECT_EQ(render_json(none),
            "{\"level\":\"error\",\"code\":\"\",\"message\":\"m\",\"file\":\"\",\"line\":null,"
            "\"column\":null,\"offset\":null,\"notes\":[]}\n");
}

}  // namespace
}  // namespace hostgen::cli
