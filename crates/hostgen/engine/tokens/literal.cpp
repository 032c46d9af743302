/*
 * Turns Rust literal source text into values and values back into source text. On the decoding
 * side, string_value strips the framing and either copies a raw body as it stands or resolves its
 * escapes, while integer_value splits digits from suffix; malformed text comes back as an empty
 * optional or an error message rather than an exception. On the encoding side, the string quoters
 * share one loop that differs only by style, and byte strings and integers have small encoders of
 * their own. No mutable state is kept between calls, so the functions can be called in any order.
 */
#include "tokens/literal.h"

#include <algorithm>
#include <charconv>
#include <iterator>

#include "tokens/utf8.h"

namespace hostgen {
namespace {

constexpr char kHex[] = "0123456789abcdef";

// Accepts both cases and gives -1 for anything else. Callers test the sign, and integer_value also
// uses it to notice where the digits end and the suffix begins.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool is_rust_whitespace_ascii(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Strips the `r`/`#` framing of a raw literal body starting at `text[i]`
// (which is `#` or `"`). Gives the content or nothing.
std::optional<std::string_view> raw_body(std::string_view text, std::size_t i) {
  std::size_t hashes = 0;
  while (i < text.size() && text[i] == '#') ++hashes, ++i;
  if (i >= text.size() || text[i] != '"') return std::nullopt;
  std::size_t start = i + 1;
  // The opening hashes fix where the closing quote must stand, counted from the end, so quotes
  // inside the content do no harm. For `r#"ab"#` (7 characters) hashes is 1, start is 3 and end is
  // 5, which gives "ab". The length check comes first because the unsigned subtraction for end
  // would otherwise wrap on short text.
  if (text.size() < start + 1 + hashes) return std::nullopt;
  std::size_t end = text.size() - hashes - 1;
  if (end < start || text[end] != '"') return std::nullopt;
  for (std::size_t k = end + 1; k < text.size(); ++k) {
    if (text[k] != '#') return std::nullopt;
  }
  // A view into the caller's text, not a copy: it must not outlive that text.
  return text.substr(start, end - start);
}

// Resolves the escapes of a (non-raw) string body. `bytes` selects the byte
// string rules (\x up to 0xFF, no \u).
std::optional<std::string> unescape(std::string_view body, bool bytes) {
  std::string out;
  // Every escape is at least as long as what it stands for, so the body's size is enough room.
  out.reserve(body.size());
  std::size_t i = 0;
  while (i < body.size()) {
    char c = body[i];
    if (c != '\\') {
      out.push_back(c);
      ++i;
      continue;
    }
    // A backslash with nothing after it is an error. From here on i points past the escape letter,
    // at its operands if it has any.
    if (++i >= body.size()) return std::nullopt;
    char e = body[i++];
    switch (e) {
      case 'n':
        out.push_back('\n');
        break;
      case 'r':
        out.push_back('\r');
        break;
      case 't':
        out.push_back('\t');
        break;
      case '\\':
        out.push_back('\\');
        break;
      case '0':
        out.push_back('\0');
        break;
      case '\'':
        out.push_back('\'');
        break;
      case '"':
        out.push_back('"');
        break;
      case 'x': {
        if (i + 2 > body.size()) return std::nullopt;
        int hi = hex_digit(body[i]), lo = hex_digit(body[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        int v = hi * 16 + lo;
        // In a plain string a byte above 0x7F would not be a character by itself and could leave
        // the result invalid as UTF-8.
        if (!bytes && v > 0x7F) return std::nullopt;
        out.push_back(static_cast<char>(v));
        i += 2;
        break;
      }
      case 'u': {
        if (bytes || i >= body.size() || body[i] != '{') return std::nullopt;
        ++i;
        std::uint32_t v = 0;
        int digits = 0;
        while (i < body.size() && body[i] != '}') {
          if (body[i] == '_') {
            if (digits == 0) return std::nullopt;
            ++i;
            continue;
          }
          int d = hex_digit(body[i]);
          // Six hex digits at most keep v within 24 bits, so the arithmetic cannot overflow.
          // Underscores are not counted, but one may not come first: `1_F600` gives 0x1F600.
          if (d < 0 || ++digits > 6) return std::nullopt;
          v = v * 16 + static_cast<std::uint32_t>(d);
          ++i;
        }
        if (i >= body.size() || digits == 0) return std::nullopt;
        ++i;  // '}'
        // Surrogates and values past the last code point are not characters, so they are refused
        // before being encoded.
        if (v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return std::nullopt;
        append_utf8(out, v);
        break;
      }
      case '\n':
        // Line continuation: skip the newline and the white space after it.
        while (i < body.size() && is_rust_whitespace_ascii(body[i])) ++i;
        break;
      // A carriage return continues the line only as part of CR LF; alone after a backslash it is
      // an error.
      case '\r':
        if (i < body.size() && body[i] == '\n') {
          ++i;
          while (i < body.size() && is_rust_whitespace_ascii(body[i])) ++i;
          break;
        }
        return std::nullopt;
      default:
        return std::nullopt;
    }
  }
  return out;
}

}  // namespace

LiteralKind literal_kind(std::string_view t) {
  if (t.empty()) return LiteralKind::Integer;
  char c = t[0];
  if (c == '"') return LiteralKind::String;
  if (c == '\'') return LiteralKind::Char;
  if (c == 'r') return LiteralKind::String;
  if (c == 'b') {
    if (t.size() > 1 && t[1] == '\'') return LiteralKind::Byte;
    return LiteralKind::ByteString;
  }
  if (c == 'c') return LiteralKind::CString;
  // A number: float when decimal with a fraction, an exponent or a float suffix.
  if (t.size() > 1 && t[0] == '0' && (t[1] == 'x' || t[1] == 'o' || t[1] == 'b')) {
    return LiteralKind::Integer;
  }
  // The first character that is neither a digit nor an underscore decides: `1e3f64` stops at `e`
  // and is a float, `2f32` stops at its float suffix, and `21u32` stops at `u` and is an integer.
  for (std::size_t i = 0; i < t.size(); ++i) {
    char d = t[i];
    if ((d >= '0' && d <= '9') || d == '_') continue;
    if (d == '.' || d == 'e' || d == 'E') return LiteralKind::Float;
    return t.substr(i).starts_with("f32") || t.substr(i).starts_with("f64") ? LiteralKind::Float
                                                                            : LiteralKind::Integer;
  }
  return LiteralKind::Integer;
}

std::optional<std::string> string_value(std::string_view text) {
  if (text.size() >= 2 && text[0] == '"') {
    if (text.back() != '"') return std::nullopt;
    return unescape(text.substr(1, text.size() - 2), false);
  }
  // Raw strings have no escapes, so the content is copied unchanged. Byte and C strings match
  // neither branch and give nothing.
  if (text.size() >= 3 && text[0] == 'r' && (text[1] == '"' || text[1] == '#')) {
    auto body = raw_body(text, 1);
    if (!body) return std::nullopt;
    return std::string(*body);
  }
  return std::nullopt;
}

Result<IntegerValue, std::string> integer_value(std::string_view text) {
  std::uint64_t base = 10;
  std::size_t i = 0;
  if (text.size() > 1 && text[0] == '0') {
    if (text[1] == 'x') base = 16, i = 2;
    if (text[1] == 'o') base = 8, i = 2;
    if (text[1] == 'b') base = 2, i = 2;
  }
  std::uint64_t v = 0;
  bool overflow = false;
  int digits = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c == '_') continue;
    int d = base == 16 ? hex_digit(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
    if (d < 0) break;
    // In bases 2 and 8 a decimal digit that is too large is an error, not the start of a suffix:
    // `0b12` fails at the 2.
    if (static_cast<std::uint64_t>(d) >= base) {
      return std::string("invalid digit found in string");
    }
    ++digits;
    // Tests before multiplying, since the product itself could wrap. With v at 1844674407370955161
    // in base 10, a next digit of 5 still fits and 6 does not. After an overflow the loop goes on,
    // so a bad digit or a float suffix further along is reported in preference to the overflow.
    if (v > (UINT64_MAX - static_cast<std::uint64_t>(d)) / base) overflow = true;
    if (!overflow) v = v * base + static_cast<std::uint64_t>(d);
  }
  std::string_view suffix = text.substr(i);
  // Covers empty text, a bare prefix such as `0x`, and text with only underscores.
  if (digits == 0) {
    return std::string("cannot parse integer from empty string");
  }
  if (!suffix.empty() && (suffix[0] == '.' || suffix == "f32" || suffix == "f64")) {
    return std::string("invalid digit found in string");
  }
  if (overflow) {
    return std::string("number too large to fit in target type");
  }
  return IntegerValue{v, std::string(suffix)};
}

namespace {

// The characters that change the direction of the text around them
// (U+202A-U+202E, U+2066-U+2069). Written raw, they make source text read
// differently than it compiles, so the compiler refuses them in literals;
// Rust's own escaping writes them as `\u{...}`.
bool is_bidi_control(std::int32_t c) {
  return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

#include "tokens/debug_escape_tables.inc"

// True when Rust's `{:?}` writes `c` as `\u{...}`: a grapheme extender or a
// code point it does not print (controls, format characters, separators
// other than the space, surrogates, private use, unassigned).
bool debug_escapes(std::int32_t c) {
  // The table holds sorted boundaries at which the answer flips, so an odd number of boundaries at
  // or below c means it is escaped. With boundaries 10 and 20, the values 10 to 19 would be
  // escaped and 20 would not.
  const auto* end = std::end(kDebugEscapedBoundaries);
  const auto* above =
      std::upper_bound(std::begin(kDebugEscapedBoundaries), end, static_cast<char32_t>(c));
  return ((above - std::begin(kDebugEscapedBoundaries)) & 1) != 0;
}

}  // namespace

void append_unicode_escape(std::string& out, std::uint32_t cp) {
  // Lowest hex digits first into a small buffer.
  char digits[8];
  int n = 0;
  // Runs at least once so that zero still yields one digit. A 32-bit value has at most eight hex
  // digits, which the buffer just holds.
  do {
    digits[n++] = kHex[cp & 15];
    cp >>= 4;
  } while (cp != 0);
  out += "\\u{";
  while (n > 0) out.push_back(digits[--n]);
  out += "}";
}

void append_quoted_rust_str(std::string& out, std::string_view text, QuoteStyle style) {
  out.push_back('"');
  std::size_t i = 0;
  while (i < text.size()) {
    // Printable ASCII other than the quote and the backslash stands for
    // itself: such runs (most of any text) are copied whole.
    std::size_t run = i;
    while (run < text.size()) {
      auto b = static_cast<unsigned char>(text[run]);
      if (b < 0x20 || b >= 0x7F || b == '"' || b == '\\') break;
      ++run;
    }
    if (run != i) {
      out.append(text.substr(i, run - i));
      i = run;
      if (i == text.size()) break;
    }
    std::size_t start = i;
    std::int32_t c = decode_utf8(text, i);
    // An undecodable sequence costs exactly one byte: i is set to just past it, whatever the
    // decoder did, and decoding resumes at the next byte.
    if (c < 0) {
      i = start + 1;
      if (style == QuoteStyle::literal) {
        out += "\\u{fffd}";  // not representable in a string literal
      } else {
        // Debug shows the stray byte, which keeps the message readable.
        auto b = static_cast<unsigned char>(text[start]);
        out += "\\x";
        out.push_back(kHex[b >> 4]);
        out.push_back(kHex[b & 15]);
      }
      continue;
    }
    const char* escape = nullptr;
    switch (c) {
      case '"':
        escape = "\\\"";
        break;
      case '\\':
        escape = "\\\\";
        break;
      case '\n':
        escape = "\\n";
        break;
      case '\r':
        escape = "\\r";
        break;
      case '\t':
        escape = "\\t";
        break;
      case 0:
        escape = "\\0";
        break;
      default:
        break;
    }
    if (escape) {
      out += escape;
    } else if (c < 0x20 || c == 0x7F || is_bidi_control(c) ||
               (style == QuoteStyle::debug && c >= 0x80 && debug_escapes(c))) {
      append_unicode_escape(out, static_cast<std::uint32_t>(c));
    } else {
      out.append(text.substr(start, i - start));
    }
  }
  out.push_back('"');
}

std::string quote_rust_str(std::string_view text, QuoteStyle style) {
  std::string out;
  out.reserve(text.size() + 2);
  append_quoted_rust_str(out, text, style);
  return out;
}

// For valid UTF-8, string_value gives the same text back. Stray bytes do not survive, as each
// becomes U+FFFD.
std::string encode_string(std::string_view value) {
  return quote_rust_str(value, QuoteStyle::literal);
}

std::string encode_byte_string(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2 + 3);
  out += "b\"";
  for (char ch : bytes) {
    // Unsigned, so that bytes from 0x80 up index kHex with 0 to 15 and not with a negative number.
    // The escape is always two digits wide, so a following character such as `A` is not read as
    // part of it.
    auto b = static_cast<unsigned char>(ch);
    if (b >= 0x20 && b < 0x7F && b != '"' && b != '\\') {
      out.push_back(ch);
    } else {
      out += "\\x";
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 15]);
    }
  }
  out.push_back('"');
  return out;
}

std::string encode_integer(std::uint64_t v, std::string_view suffix) {
  // The largest 64-bit value has 20 digits, so to_chars cannot run out of room and its error code
  // needs no check. It writes no terminator, hence the string built from the pointer range.
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  std::string out(buf, res.ptr);
  out.append(suffix);
  return out;
}

}  // namespace hostgen
