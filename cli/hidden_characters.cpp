/*
 * Finds code points in a constant table of ranges and writes those it holds as escapes. `shown`
 * hands its text to `split_hidden`, which decodes it, asks `hidden_character` about what lies
 * outside printable ASCII, and calls back with plain runs and hidden code points in order. The
 * pointers returned lead into the static table, so they stay valid and nobody frees them.
 */
#include "hidden_characters.h"

#include <cstdio>

#include "tokens/literal.h"

namespace hostgen::cli {
namespace {

constexpr HiddenKind kC = HiddenKind::Control;
constexpr HiddenKind kB = HiddenKind::Bidirectional;
constexpr HiddenKind kI = HiddenKind::Invisible;

// In code-point order.
constexpr HiddenCharacter kHidden[] = {
    {0x0000, 0x001F, "CONTROL", kC},
    {0x007F, 0x009F, "CONTROL", kC},
    {0x00AD, 0x00AD, "SOFT HYPHEN", kI},
    {0x034F, 0x034F, "COMBINING GRAPHEME JOINER", kI},
    {0x061C, 0x061C, "ARABIC LETTER MARK", kB},
    {0x115F, 0x1160, "HANGUL FILLER", kI},
    {0x17B4, 0x17B5, "KHMER INHERENT VOWEL", kI},
    {0x180E, 0x180E, "MONGOLIAN VOWEL SEPARATOR", kI},
    {0x200B, 0x200B, "ZERO WIDTH SPACE", kI},
    {0x200C, 0x200C, "ZERO WIDTH NON-JOINER", kI},
    {0x200D, 0x200D, "ZERO WIDTH JOINER", kI},
    {0x200E, 0x200E, "LEFT-TO-RIGHT MARK", kB},
    {0x200F, 0x200F, "RIGHT-TO-LEFT MARK", kB},
    {0x2028, 0x2028, "LINE SEPARATOR", kI},
    {0x2029, 0x2029, "PARAGRAPH SEPARATOR", kI},
    {0x202A, 0x202A, "LEFT-TO-RIGHT EMBEDDING", kB},
    {0x202B, 0x202B, "RIGHT-TO-LEFT EMBEDDING", kB},
    {0x202C, 0x202C, "POP DIRECTIONAL FORMATTING", kB},
    {0x202D, 0x202D, "LEFT-TO-RIGHT OVERRIDE", kB},
    {0x202E, 0x202E, "RIGHT-TO-LEFT OVERRIDE", kB},
    {0x2060, 0x2060, "WORD JOINER", kI},
    {0x2061, 0x2064, "INVISIBLE OPERATOR", kI},
    {0x2066, 0x2066, "LEFT-TO-RIGHT ISOLATE", kB},
    {0x2067, 0x2067, "RIGHT-TO-LEFT ISOLATE", kB},
    {0x2068, 0x2068, "FIRST STRONG ISOLATE", kB},
    {0x2069, 0x2069, "POP DIRECTIONAL ISOLATE", kB},
    {0x3164, 0x3164, "HANGUL FILLER", kI},
    {0xFE00, 0xFE0F, "VARIATION SELECTOR", kI},
    {0xFEFF, 0xFEFF, "ZERO WIDTH NO-BREAK SPACE", kI},
    {0xFFA0, 0xFFA0, "HALFWIDTH HANGUL FILLER", kI},
    {0x1D173, 0x1D17A, "MUSICAL SYMBOL FORMAT CONTROL", kI},
    {0xE0000, 0xE007F, "TAG", kI},
    {0xE0100, 0xE01EF, "VARIATION SELECTOR", kI},
};

}  // namespace

const HiddenCharacter* hidden_character(char32_t c) {
  // Must agree with the table: no range may touch 0x20 to 0x7E, or its characters would be missed
  // here.
  if (c >= 0x20 && c < 0x7F) return nullptr;
  for (const HiddenCharacter& h : kHidden) {
    // Needs ascending, disjoint ranges: U+00E9 passes the rows up to U+00AD, then meets 0x034F and
    // stops. A row out of order could go unfound.
    if (c < h.lo) return nullptr;
    if (c <= h.hi) return &h;
  }
  return nullptr;
}

std::string code_point_name(char32_t c) {
  // Room for "U+", eight hex digits and the terminator.
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
  return buf;
}

void append_unicode_escape(std::string& out, char32_t c) {
  // The qualification matters: without it the call would resolve to this very function and recurse
  // without end.
  hostgen::append_unicode_escape(out, static_cast<std::uint32_t>(c));
}

std::string shown(std::string_view text) {
  std::string out;
  // Enough when nothing is hidden; escapes are longer than the bytes they replace, so the string
  // may still grow.
  out.reserve(text.size());
  split_hidden(
      text, [&](std::string_view part) { out.append(part); },
      [&](char32_t c) { append_unicode_escape(out, c); });
  return out;
}

}  // namespace hostgen::cli
