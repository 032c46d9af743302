// The two renderings of a diagnostic: rustc-style text for people, and
// rustc's JSON diagnostic shape for tools.
#pragma once

#include <string>

#include "diagnostic.h"
#include "sources.h"

namespace hostgen::cli {

// The text rendering, as rustc prints its diagnostics:
//
//   warning: duplicate function name "put", first at line 3 column 29
//    --> env.json:6:29
//     |
//   3 |     "name": "put",
//     |             ----- first here
//   ...
//   6 |     "name": "put",
//     |             ^^^^^
//     = help: a note
//
// Lines and columns (columns in characters) and the excerpt come from the
// text in `sources` of each span's file; a file not there gets its name
// only. Labels in another file than the primary one follow under
// " ::: FILE:L:C". Long lines are cut to a window around the label, and
// controls, invisible and bidirectional characters are shown as \u{...}
// escapes, so the excerpt can neither reorder nor hide what the terminal
// shows. `colour` adds ANSI colours.
std::string render_text(const Diagnostic& d, const Sources& sources, bool colour);

// One JSON object on one line (with the newline), in the shape rustc gives
// with --error-format=json: "$message_type", "message", "code" ({"code",
// "explanation"} or null), "level", "spans" (each with "file_name",
// "byte_start", "byte_end", "line_start", "line_end", "column_start",
// "column_end" (characters, from 1; the end exclusive), "is_primary", "text"
// (the lines it covers, with "highlight_start" and "highlight_end"; left
// empty for a line of more than 4 KiB), "label", "suggested_replacement",
// "suggestion_applicability", "expansion" (always null)), "children" (one per
// note: level "help" or "note", its span with the suggestion) and "rendered"
// (the text rendering without colours). A span whose file is not in
// `sources` cannot be placed and is left out.
std::string render_json(const Diagnostic& d, const Sources& sources);

}  // namespace hostgen::cli
