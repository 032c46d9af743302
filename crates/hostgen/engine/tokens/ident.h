// Identifier validation by the compiler's rules.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace hostgen {

bool is_xid_start(char32_t c);
bool is_xid_continue(char32_t c);

// True when `text` is a valid identifier: XID_Start or `_`, then
// XID_Continue characters; `_` alone is valid. Invalid UTF-8 is never valid.
bool is_valid_ident(std::string_view text);

// True when a raw identifier may carry this text (not `_`, `crate`, `self`,
// `super`, `Self`).
bool can_be_raw(std::string_view text);

// Rust's `{:?}` rendering of a string: quotes, backslash escapes, `\u{..}`
// for every code point `char::escape_debug` escapes (controls, invisible and
// combining characters). Used in panic messages.
std::string rust_debug_string(std::string_view text);

// The compiler's panic message for a text that is not an identifier:
// "`\"1x\"` is not a valid identifier".
std::string invalid_ident_message(std::string_view text);

}  // namespace hostgen
