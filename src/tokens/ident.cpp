/*
 * Decides whether a text is a Rust identifier and quotes arbitrary bytes as a Rust-style string
 * for messages. Validation decodes one code point at a time, then tests ASCII by direct comparison
 * and the rest by binary search in the included range tables. Ident::make and Ident::make_raw rely
 * on both halves: the check first, the quoting when it fails.
 */
#include "tokens/ident.h"

#include <algorithm>
#include <array>

#include "tokens/utf8.h"

namespace hostgen {
namespace {

struct CodePointRange {
  char32_t lo;
  char32_t hi;
};

#include "tokens/xid_tables.inc"

template <std::size_t N>
bool in_ranges(const CodePointRange (&table)[N], char32_t c) {
  // The search finds the first range starting above c, so the range before it is the sole
  // candidate. This needs a table sorted by lo without overlaps. With ranges 10-20 and 30-40, 25
  // stops at 30, steps back to 10-20 and fails because 25 > 20.
  auto it = std::upper_bound(std::begin(table), std::end(table), c,
                             [](char32_t v, const CodePointRange& r) { return v < r.lo; });
  if (it == std::begin(table)) return false;
  --it;
  return c <= it->hi;
}

}  // namespace

bool is_xid_start(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  return in_ranges(kXidStart, c);
}

bool is_xid_continue(char32_t c) {
  if (c < 0x80) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  }
  return in_ranges(kXidContinue, c);
}

bool is_valid_ident(std::string_view text) {
  if (text.empty()) return false;
  std::size_t i = 0;
  std::int32_t first = decode_utf8(text, i);
  if (first < 0) return false;
  // The underscore is not in is_xid_start, so it is admitted here; a lone `_` therefore passes.
  if (first != '_' && !is_xid_start(static_cast<char32_t>(first))) return false;
  while (i < text.size()) {
    std::int32_t c = decode_utf8(text, i);
    if (c < 0 || !is_xid_continue(static_cast<char32_t>(c))) return false;
  }
  return true;
}

bool can_be_raw(std::string_view text) {
  return text != "_" && text != "crate" && text != "self" && text != "super" && text != "Self";
}

std::string rust_debug_string(std::string_view text) {
  std::string out = "\"";
  std::size_t i = 0;
  static constexpr char kHex[] = "0123456789abcdef";
  while (i < text.size()) {
    std::size_t start = i;
    std::int32_t c = decode_utf8(text, i);
    if (c < 0) {
      // Not UTF-8: show the byte as an escape so the message stays readable.
      auto b = static_cast<unsigned char>(text[start]);
      out += "\\x";
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 15]);
      // Step exactly one byte past the bad one, so the next byte gets its own chance to start a
      // character.
      i = start + 1;
      continue;
    }
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case 0:
        out += "\\0";
        break;
      default:
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) {
          out += "\\u{";
          std::string hex;
          for (auto v = static_cast<std::uint32_t>(c); v; v >>= 4)
            hex.insert(hex.begin(), kHex[v & 15]);
          out += hex;
          out += "}";
        } else {
          out.append(text.substr(start, i - start));
        }
    }
  }
  out += "\"";
  return out;
}

}  // namespace hostgen
