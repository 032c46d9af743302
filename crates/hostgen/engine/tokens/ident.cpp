/*
 * Decides which characters and texts form an identifier. ASCII is answered by direct comparison or
 * a small table, and other code points by binary search in the included range tables. The
 * underscore is not an XID_Start character, so is_valid_ident admits it as a first character
 * itself.
 */
#include "tokens/ident.h"

#include <algorithm>
#include <array>

#include "tokens/literal.h"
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
  // Finds the first range that begins after c, so the one before it is the only candidate. This
  // needs a table sorted by lo without overlaps.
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

namespace {

// Identifier characters of the ASCII range: 1 may start, 2 may continue.
constexpr std::array<std::uint8_t, 128> kAsciiIdent = [] {
  std::array<std::uint8_t, 128> t{};
  for (int c = 'a'; c <= 'z'; ++c) t[c] = 3;
  for (int c = 'A'; c <= 'Z'; ++c) t[c] = 3;
  for (int c = '0'; c <= '9'; ++c) t[c] = 2;
  t['_'] = 3;
  return t;
}();

}  // namespace

bool is_valid_ident(std::string_view text) {
  if (text.empty()) return false;
  // Most names are ASCII: one table look-up a byte.
  bool ascii = true;
  for (char ch : text) {
    auto b = static_cast<unsigned char>(ch);
    if (b >= 0x80) {
      ascii = false;
      break;
    }
    // An ASCII byte of class 0 is wrong at any position, so it rejects the text even if non-ASCII
    // bytes follow.
    if (kAsciiIdent[b] == 0) return false;
  }
  // For "9a" both bytes pass the loop, but '9' has class 2 and 2 & 1 is 0, so the text is refused.
  if (ascii) return (kAsciiIdent[static_cast<unsigned char>(text[0])] & 1) != 0;
  std::size_t i = 0;
  std::int32_t first = decode_utf8(text, i);
  if (first < 0) return false;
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
  return quote_rust_str(text, QuoteStyle::debug);
}

}  // namespace hostgen
