// Decoding and encoding of literal source text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace hostgen {

enum class LiteralKind : std::uint8_t {
  String,      // "..." or r#"..."#
  ByteString,  // b"..." or br"..."
  CString,     // c"..." or cr"..."
  Char,        // 'x'
  Byte,        // b'x'
  Integer,     // 21, 0x15u32, 1_000
  Float,       // 1.5, 1e3f64
};

// The kind of a literal's source text (as the lexer produced it).
LiteralKind literal_kind(std::string_view text);

// The value of a string literal (plain or raw), escapes and `\` line
// continuations resolved. Gives nothing for another kind of literal or an
// invalid escape. Example: string_value(R"("a\x41\u{1F600}")") == "aA😀".
std::optional<std::string> string_value(std::string_view text);

// The value of an integer literal as u64, in any base, `_` separators and a
// suffix allowed. Errors use the compiler's number-parser wording ("number
// too large to fit in target type", ...).
struct IntegerValue {
  std::uint64_t value;
  std::string suffix;
};
Result<IntegerValue, std::string> integer_value(std::string_view text);

// A text in double quotes with Rust's escapes. `literal` gives string
// literal source text; `debug` gives what Rust's `{:?}` shows for a string:
// every code point `char::escape_debug` escapes (grapheme extenders and
// whatever Rust does not print, such as U+200D or U+00AD) as `\u{...}`, and
// stray non-UTF-8 bytes as `\xNN`. Both write the bidirectional-control
// characters as `\u{202e}` and so on, which the compiler refuses raw in a
// literal.
enum class QuoteStyle : std::uint8_t { literal, debug };
std::string quote_rust_str(std::string_view text, QuoteStyle style);
// The same, appended to `out`.
void append_quoted_rust_str(std::string& out, std::string_view text, QuoteStyle style);

// Appends Rust's escape of a code point, `\u{202e}` (lower-case hex, as few
// digits as the value needs).
void append_unicode_escape(std::string& out, std::uint32_t cp);

// Encoders producing canonical literal source text.
std::string encode_string(std::string_view value);                          // "a\"b"
std::string encode_byte_string(std::string_view bytes);                     // b"\x00A"
std::string encode_integer(std::uint64_t v, std::string_view suffix = {});  // 21u32

}  // namespace hostgen
