// Small facts about JSON text that the fixer and the language server need
// around a value whose start they know: where its token ends, and how a
// text is written as a JSON string.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace hostgen::cli::fix {

// The offset just past the token that starts at `at`: a string up to its
// closing quote (escapes skipped), a number, `true`/`false`/`null`; any
// other byte (a '{' or '[') is a token of its own. Clipped to the text;
// `at` itself when it is at or past the end.
//   token_end(R"({"a": "x\"y", "b": 12})", 6)  -> 13
std::size_t token_end(std::string_view text, std::size_t at);

// `s` as a JSON string, quotes included, with `"`, `\` and control
// characters escaped and everything else as it is.
//   json_string("a\"b")  -> "a\"b" (with the backslash)
std::string json_string(std::string_view s);

// The byte offset of a line and byte column (both from 1; lines end at
// "\n"), as the JSON reader counts them; clipped to the text.
std::size_t offset_of_line_column(std::string_view text, std::size_t line, std::size_t column);

}  // namespace hostgen::cli::fix
