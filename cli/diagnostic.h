// One diagnostic of the hostgen command (check, expand, diff): what it says and
// where in which file, and its two renderings: rustc-style text and one JSON
// object per line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace hostgen::cli {

enum class Level { Error, Warning, Note };

struct Diagnostic {
  Level level = Level::Error;
  // Stable short identifier of the diagnostic's class, e.g. "export-name",
  // "unknown-member"; documented in the README, never reworded.
  std::string code;
  std::string message;
  // The file as the user named it ("<input>" for the macro input of expand).
  std::string file;
  // 1-based position of the offending value; 0 when there is none.
  std::uint32_t line = 0;
  std::uint32_t column = 0;
  // Byte offset of the same position in the file.
  std::size_t offset = 0;
  // Extra lines shown after the source excerpt, each "help: ..." or "note: ...".
  std::vector<std::string> notes;
};

// "error", "warning", "note".
std::string_view level_name(Level level);

// The text rendering, as rustc prints its diagnostics:
//
//   error: MESSAGE
//    --> FILE:3:15
//     |
//   3 |     "name": "r#fn",
//     |             ^
//     = help: a note
//
// `source` is the text the position points into, or the part of it that
// starts at byte `source_start` (a few hundred bytes around the position
// are enough); the excerpt is shown when it holds `offset` (pass an empty
// view to leave the excerpt out). Long
// lines are cut to a window around the position, and control, invisible and
// bidirectional characters are shown as `\u{...}` escapes, so the excerpt can
// neither reorder nor hide what the terminal shows. Without a position (line
// 0) only the header and the notes are printed. `colour` adds ANSI colours.
std::string render_text(const Diagnostic& d, std::string_view source, bool colour,
                        std::size_t source_start = 0);

// One JSON object on one line (with the newline):
//   {"level":"error","code":"...","message":"...","file":"...","line":3,
//    "column":5,"offset":42,"notes":["help: ..."]}
// line, column and offset are null when the diagnostic has no position.
std::string render_json(const Diagnostic& d);

enum class MessageFormat { Human, Json };
enum class ColorChoice { Auto, Always, Never };

// Whether text written to `fd` gets colours: always/never as asked; for auto,
// when `fd` is a terminal, NO_COLOR is unset or empty and TERM is not "dumb".
bool use_colour(ColorChoice choice, int fd);

}  // namespace hostgen::cli
