// The diagnostic renderings: rustc-style text with its source excerpt, and
// rustc's JSON diagnostic shape.
#include "diagnostic.h"

#include <gtest/gtest.h>

#include <string>

#include "hidden_characters.h"
#include "render.h"
#include "sources.h"

namespace hostgen::cli {
namespace {

// Builds the diagnostic most tests start from. `begin` and `end` are byte offsets, with `end`
// exclusive, so 40, 41 marks one byte. Tests that need a secondary label or another code set it on
// the result.
Diagnostic at(Level level, std::string message, std::size_t begin, std::size_t end,
              std::vector<Note> notes = {}) {
  Diagnostic d;
  d.level = level;
  d.code = "test";
  d.message = std::move(message);
  // The file name has to match the one the tests pass to `Sources`: a label whose file isn't there
  // gets no excerpt. The empty label text leaves the caret line with carets alone.
  d.primary = Label{Span{"env.json", begin, end}, ""};
  d.notes = std::move(notes);
  return d;
}

TEST(Sources, LinesAndCharacterColumns) {
  // "Größe → ok" is 10 characters in 14 bytes.
  const LineIndex text(
      "ab\n\xC3\xA9x\nGr\xC3\xB6\xC3\x9F"
      "e \xE2\x86\x92 ok!\r\nz");
  const SourceText positions(text);
  struct Case {
    std::size_t offset, line, column;
  } cases[] = {
      {0, 1, 1},   {2, 1, 3},   {3, 2, 1},  {5, 2, 2},  {7, 3, 1},
      {21, 3, 11}, {22, 3, 12}, {24, 4, 1}, {99, 4, 2},  // past the end: its last position
  };
  for (const Case& c : cases) {
    const Location l = locate(text, c.offset);
    const Location many = positions.locate(c.offset);
    EXPECT_EQ(many.line, c.line) << c.offset;
    EXPECT_EQ(many.column, c.column) << c.offset;
    EXPECT_EQ(l.line, c.line) << c.offset;
    EXPECT_EQ(l.column, c.column) << c.offset;
  }
  // Byte 10 is the second byte of "ö", so the line has to be found from inside a character too.
  const SourceLine third = positions.line_of(10);
  EXPECT_EQ(third.number, 3u);
  EXPECT_EQ(text.text().substr(third.begin, third.end - third.begin),
            "Gr\xC3\xB6\xC3\x9F"
            "e \xE2\x86\x92 ok!");  // without "\r\n"
}

// Lookups in any order, across the 4 KiB marks and inside characters of
// several bytes, give what one lookup from the text's start gives, on short
// lines and on one very long line.
TEST(Sources, ManyLookupsAgreeWithOne) {
  // Each piece holds characters of 1, 2, 3 and 4 bytes, and the growing number shifts where the
  // next ones fall. Both strings come to 43890 bytes, enough to cross ten 4 KiB marks; `one_line`
  // has no newline at all.
  std::string lines, one_line;
  for (int i = 0; i < 3000; ++i) {
    const std::string piece = "x\xC3\xA9\xE2\x86\x92\xF0\x9F\x98\x80" + std::to_string(i);
    lines += piece + (i % 7 == 0 ? "\n" : " ");
    one_line += piece + " ";
  }
  for (const std::string& s : {lines, one_line}) {
    const LineIndex text(s);
    const SourceText positions(text);
    std::size_t offset = 12345;
    for (int k = 0; k < 2000; ++k) {
      // A fixed arithmetic sequence jumps back and forth through the text, so a failure repeats on
      // every run. The modulus lets offsets reach nine bytes beyond the end.
      offset = (offset * 7919 + 104729) % (s.size() + 10);  // past the end too
      const Location many = positions.locate(offset), one = locate(text, offset);
      // ASSERT rather than EXPECT stops at the first mismatch instead of reporting up to thousands
      // of them.
      ASSERT_EQ(many.line, one.line) << offset;
      ASSERT_EQ(many.column, one.column) << offset;
    }
  }
}

TEST(DiagnosticText, Excerpts) {
  const std::string source =
      "{\"modules\": [\n"
      "  {\"name\": \"m\", \"export\": 5}\n"
      "]}\n";
  const std::string ten_lines = std::string(9, '\n') + "\t\"x\": 1\n";
  // The "!" is byte 101, after "[" and 100 a's. The expected cut keeps 60 characters before it and
  // 79 after, 140 in all, and the caret sits behind 63 cells: the three dots plus those 60.
  const std::string long_line = "[" + std::string(100, 'a') + "!" + std::string(100, 'b') + "]";
  // With no primary label set there is no arrow line and no excerpt, even though the case supplies
  // a source. The level is left at its default, which renders as "error".
  Diagnostic none;
  none.message = "proc macro panicked";
  none.notes = {help("message: a\nb")};
  Diagnostic two = at(Level::Warning, "duplicate", 40, 41);
  two.secondary = {Label{Span{"env.json", 11, 12}, "first here"}};
  // `old.json` is not among the sources, so its offsets can't become a line and column; the
  // rendering prints the file name and drops the label text "was".
  Diagnostic other = at(Level::Error, "changed", 40, 41);
  other.secondary = {Label{Span{"old.json", 1, 3}, "was"}};
  struct Case {
    const char* what;
    Diagnostic d;
    std::string source;
    std::string expected;
  };
  const Case cases[] = {
      {"a one-byte span", at(Level::Error, "invalid type", 40, 41), source,
       "error: invalid type\n"
       " --> env.json:2:27\n"
       "  |\n"
       "2 |   {\"name\": \"m\", \"export\": 5}\n"
       "  |                           ^\n"},
      {"a span of a string, underlined whole", at(Level::Error, "bad name", 24, 27), source,
       "error: bad name\n"
       " --> env.json:2:11\n"
       "  |\n"
       "2 |   {\"name\": \"m\", \"export\": 5}\n"
       "  |           ^^^\n"},
      {"gutter as wide as the line number; a tab shown as four spaces",
       at(Level::Warning, "odd", 10, 13, {help("did you mean `y`?"), note("see there")}), ten_lines,
       "warning: odd\n"
       "  --> env.json:10:2\n"
       "   |\n"
       "10 |     \"x\": 1\n"
       "   |     ^^^\n"
       "   = help: did you mean `y`?\n"
       "   = note: see there\n"},
      {"no span: header and notes only", none, source,
       "error: proc macro panicked\n"
       "  = help: message: a\nb\n"},
      {"a span past the text: at its end", at(Level::Note, "gone", 999, 999), "ab",
       "note: gone\n"
       " --> env.json:1:3\n"
       "  |\n"
       "1 | ab\n"
       "  |   ^\n"},
      {"a secondary label on another line, in line order with a gap", two, source,
       "warning: duplicate\n"
       " --> env.json:2:27\n"
       "  |\n"
       "1 | {\"modules\": [\n"
       "  |            - first here\n"
       "2 |   {\"name\": \"m\", \"export\": 5}\n"
       "  |                           ^\n"},
      {"a label in another file without its text: named only", other, source,
       "error: changed\n"
       " --> env.json:2:27\n"
       "  |\n"
       "2 |   {\"name\": \"m\", \"export\": 5}\n"
       "  |                           ^\n"
       "  ::: old.json\n"},
      {"a long line is cut around the position", at(Level::Error, "here", 101, 102), long_line,
       "error: here\n"
       " --> env.json:1:102\n"
       "  |\n"
       "1 | ..." +
           std::string(60, 'a') + "!" + std::string(79, 'b') +
           "...\n"
           "  | " +
           std::string(63, ' ') + "^\n"},
      {"controls, bidirectional and invisible characters escaped; columns count characters",
       at(Level::Warning, "name \xE2\x80\xAE", 17, 18),
       "\"\x1b\xE2\x80\xAE\xE2\x80\x8B\xE3\x85\xA4\xF0\x9F\x98\x80\" x",
       "warning: name \\u{202e}\n"
       " --> env.json:1:9\n"
       "  |\n"
       "1 | \"\\u{1b}\\u{202e}\\u{200b}\\u{3164}\xF0\x9F\x98\x80\" x\n"
       "  | " +
           std::string(35, ' ') + "^\n"},
      {"invalid UTF-8 shown as bytes", at(Level::Error, "bad", 2, 3),
       "a\xff"
       "b",
       "error: bad\n"
       " --> env.json:1:3\n"
       "  |\n"
       "1 | a\\xffb\n"
       "  |      ^\n"},
  };
  for (const Case& c : cases) {
    const LineIndex text(c.source);
    EXPECT_EQ(render_text(c.d, Sources("env.json", text), false), c.expected) << c.what;
  }
}

TEST(DiagnosticText, ColourOnlyWhenAsked) {
  const LineIndex text("x");
  const Sources sources("env.json", text);
  Diagnostic d = at(Level::Error, "bad", 0, 1, {help("h")});
  std::string plain = render_text(d, sources, false);
  std::string coloured = render_text(d, sources, true);
  EXPECT_EQ(plain.find('\x1b'), std::string::npos);
  // `rfind` with position 0 can match only at the very start, which makes this a prefix check.
  EXPECT_EQ(coloured.rfind("\x1b[1;31merror\x1b[0m", 0), 0u) << coloured;
  // Stripping the colour codes gives the plain text back.
  std::string stripped;
  // On an escape, `i` jumps to the "m" that ends the colour code and the loop's increment steps
  // past it. This relies on each escape in the output being closed by an "m".
  for (std::size_t i = 0; i < coloured.size(); ++i) {
    if (coloured[i] == '\x1b') {
      i = coloured.find('m', i);
      continue;
    }
    stripped.push_back(coloured[i]);
  }
  EXPECT_EQ(stripped, plain);
  // An explicit choice wins whatever the descriptor is: Always colours even for -1, and Never
  // refuses without regard to what 2 is connected to. Only Auto depends on the descriptor.
  EXPECT_TRUE(use_colour(ColorChoice::Always, -1));
  EXPECT_FALSE(use_colour(ColorChoice::Never, 2));
  EXPECT_FALSE(use_colour(ColorChoice::Auto, -1));  // not a terminal
}

TEST(DiagnosticJson, RustcShapeOnOneLine) {
  // The span is "ok" after "\"Größe → ": characters 10 and 11 of the line,
  // bytes 15 and 16.
  const LineIndex text(
      "{\n\"Gr\xC3\xB6\xC3\x9F"
      "e \xE2\x86\x92 ok\"\n}");
  Diagnostic d = at(
      Level::Warning, "say \"hi\"\n\t\x01\xff", 15, 17,
      {suggestion("write it so", Span{"env.json", 15, 17}, "OK", Applicability::MachineApplicable),
       note("plain")});
  d.code = "unknown-member";
  // Only the `env.json` label appears in the expected "spans"; the one in `elsewhere.json` is left
  // out because that file has no text here.
  d.secondary = {Label{Span{"env.json", 0, 1}, "here"}, Label{Span{"elsewhere.json", 0, 1}, "x"}};
  const std::string span_text =
      "\"text\":[{\"text\":\"\\\"Gr\xC3\xB6\xC3\x9F"
      "e \xE2\x86\x92 ok\\\"\",\"highlight_start\":10,"
      "\"highlight_end\":12}]";
  // End values are exclusive: "ok" is characters 10 and 11, hence `column_end` 12, and bytes 15
  // and 16, hence `byte_end` 17.
  const std::string span =
      "\"file_name\":\"env.json\",\"byte_start\":15,\"byte_end\":17,\"line_start\":2,"
      "\"line_end\":2,\"column_start\":10,\"column_end\":12,\"is_primary\":true," +
      span_text;
  // The JSON's "rendered" field must equal the uncoloured text rendering. The loop below escapes
  // just newlines, quotes and backslashes, so the match depends on the text form having already
  // made the message's tab and control byte printable.
  const std::string rendered = render_text(d, Sources("env.json", text), false);
  std::string escaped_rendered;
  for (char c : rendered) {
    if (c == '\n')
      escaped_rendered += "\\n";
    else if (c == '"')
      escaped_rendered += "\\\"";
    else if (c == '\\')
      escaped_rendered += "\\\\";
    else
      escaped_rendered += c;
  }
  EXPECT_EQ(
      render_json(d, Sources("env.json", text)),
      "{\"$message_type\":\"diagnostic\",\"message\":\"say \\\"hi\\\"\\n\\t\\u0001\\ufffd\","
      "\"code\":{\"code\":\"unknown-member\",\"explanation\":null},\"level\":\"warning\","
      "\"spans\":[{" +
          span +
          ",\"label\":null,\"suggested_replacement\":null,"
          "\"suggestion_applicability\":null,\"expansion\":null},"
          "{\"file_name\":\"env.json\",\"byte_start\":0,\"byte_end\":1,\"line_start\":1,"
          "\"line_end\":1,\"column_start\":1,\"column_end\":2,\"is_primary\":false,"
          "\"text\":[{\"text\":\"{\",\"highlight_start\":1,\"highlight_end\":2}],"
          "\"label\":\"here\",\"suggested_replacement\":null,\"suggestion_applicability\":null,"
          "\"expansion\":null}],"
          "\"children\":[{\"message\":\"write it so\",\"code\":null,\"level\":\"help\","
          "\"spans\":[{" +
          span +
          ",\"label\":null,\"suggested_replacement\":\"OK\","
          "\"suggestion_applicability\":\"MachineApplicable\",\"expansion\":null}],"
          "\"children\":[],\"rendered\":null},"
          "{\"message\":\"plain\",\"code\":null,\"level\":\"note\",\"spans\":[],"
          "\"children\":[],\"rendered\":null}],"
          "\"rendered\":\"" +
          escaped_rendered + "\"}\n");

  // With nothing but a message, the code becomes null instead of an object, the lists stay empty,
  // and an empty `Sources` is enough.
  Diagnostic bare;
  bare.message = "m";
  EXPECT_EQ(render_json(bare, {}),
            "{\"$message_type\":\"diagnostic\",\"message\":\"m\",\"code\":null,\"level\":\"error\","
            "\"spans\":[],\"children\":[],\"rendered\":\"error: m\\n\"}\n");
}

// A span over several lines quotes each; a line too long to quote is left
// out of "text" but the span keeps its place.
TEST(DiagnosticJson, SpanLines) {
  const std::string long_line(5000, 'a');
  const LineIndex text("ab\ncd\n" + long_line);
  // Byte 1 is "b" and byte 5 is the newline after "cd", so the span runs from 1:2 to 2:3. The
  // first quoted line is highlighted to its end, the second from column 1.
  Diagnostic d = at(Level::Error, "m", 1, 5);
  const std::string json = render_json(d, Sources("env.json", text));
  EXPECT_NE(json.find("\"line_start\":1,\"line_end\":2,\"column_start\":2,\"column_end\":3,"
                      "\"is_primary\":true,\"text\":[{\"text\":\"ab\",\"highlight_start\":2,"
                      "\"highlight_end\":3},{\"text\":\"cd\",\"highlight_start\":1,"
                      "\"highlight_end\":3}]"),
            std::string::npos)
      << json;
  // The long line starts at byte 6, so byte 10 is its column 5.
  Diagnostic in_long = at(Level::Error, "m", 10, 11);
  const std::string long_json = render_json(in_long, Sources("env.json", text));
  EXPECT_NE(long_json.find("\"line_start\":3,\"line_end\":3,\"column_start\":5,\"column_end\":6,"
                           "\"is_primary\":true,\"text\":[]"),
            std::string::npos)
      << long_json.substr(0, 400);
  EXPECT_LT(long_json.size(), 2000u);
}

// One table of hidden characters: what the rule names is what excerpts,
// the reference page and diff's report escape.
TEST(HiddenCharacters, OneTable) {
  struct Case {
    char32_t c;
    const char* name;  // nullptr: shown as it is
  } cases[] = {
      {U'a', nullptr},
      {U'\u00E9', nullptr},
      {U'\t', "CONTROL"},
      {U'\x7f', "CONTROL"},
      {U'\u0085', "CONTROL"},
      {U'\u00AD', "SOFT HYPHEN"},
      {U'\u202E', "RIGHT-TO-LEFT OVERRIDE"},
      {U'\u3164', "HANGUL FILLER"},
      {U'\uFE0F', "VARIATION SELECTOR"},
      {U'\U000E0041', "TAG"},
      {U'\u3163', nullptr},  // HANGUL LETTER I, next to the filler
  };
  for (const Case& c : cases) {
    const HiddenCharacter* h = hidden_character(c.c);
    if (c.name == nullptr) {
      EXPECT_EQ(h, nullptr) << static_cast<unsigned>(c.c);
    } else {
      // ASSERT is needed because the next check dereferences `h`.
      ASSERT_NE(h, nullptr) << static_cast<unsigned>(c.c);
      EXPECT_STREQ(h->name, c.name);
    }
  }
  EXPECT_EQ(shown("a\xE3\x85\xA4"
                  "b\tc"),
            "a\\u{3164}b\\u{9}c");
}

}  // namespace
}  // namespace hostgen::cli
