// Description texts in the command's outputs: the characters a terminal or
// a page would hide or reorder, their visible \u{...} form, and JSON
// strings.
#pragma once

#include <string>
#include <string_view>

namespace hostgen::cli {

// Characters that must not reach a reader as they are: C0 and C1 controls,
// DEL, and the invisible or direction-changing format characters (soft
// hyphen, U+061C, U+200B..U+200F, U+2028..U+202E, U+2060..U+2069, U+FEFF).
bool is_hidden_character(char32_t c);

// Appends "\u{202e}" for U+202E.
void append_unicode_escape(std::string& out, char32_t c);

// `text` with every hidden character (tab and newline included) in its
// \u{...} form: "a\u{202e}b". For one-line outputs (terminal, markdown).
std::string shown(std::string_view text);

// Appends `text` as a JSON string literal, quotes included; bytes that are
// not UTF-8 become U+FFFD, so the JSON stays valid.
void append_json_string(std::string& out, std::string_view text);

// Calls `plain(part)` for each run of ordinary characters of `text` and
// `hidden(code_point)` for each hidden character, in order. Bytes that are
// not UTF-8 are passed on as plain text.
template <class Plain, class Hidden>
void split_hidden(std::string_view text, Plain plain, Hidden hidden);

}  // namespace hostgen::cli

#include "text_escape_inl.h"
