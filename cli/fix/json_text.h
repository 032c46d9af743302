// A fact about JSON text that the linter and the language server need
// around a value whose start they know: where its token ends. (A text is
// written as a JSON string by append_json_string, text_escape.h.)
#pragma once

#include <cstddef>
#include <string_view>

namespace hostgen::cli::fix {

// The offset just past the token that starts at `at`: a string up to its
// closing quote (escapes skipped), a number, `true`/`false`/`null`; any
// other byte (a '{' or '[') is a token of its own. Clipped to the text;
// `at` itself when it is at or past the end.
//   token_end(R"({"a": "x\"y", "b": 12})", 6)  -> 13
std::size_t token_end(std::string_view text, std::size_t at);

}  // namespace hostgen::cli::fix
