// Characters that a reader of the description, or of the code generated
// from it, cannot see: bidirectional controls (which can make text display
// in another order than it is stored) and invisible or blank characters.
#include <cstdio>

#include "lint/rules.h"
#include "tokens/utf8.h"

namespace hostgen::cli::lint {
namespace {

// An inclusive range of code points that share one name in messages; a single character has lo
// equal to hi.
struct Flagged {
  char32_t lo, hi;
  const char* name;
  // Selects the wording of the message; the level and the code of the warning are the same either
  // way.
  bool bidi;
};

// The ranges ascend and do not overlap, so at most one entry matches a character. The first one,
// U+00AD, is also the lower bound tested in flagged: an entry below it would never be found unless
// that bound moves too.
constexpr Flagged kFlagged[] = {
    {0x00AD, 0x00AD, "SOFT HYPHEN", false},
    {0x034F, 0x034F, "COMBINING GRAPHEME JOINER", false},
    {0x061C, 0x061C, "ARABIC LETTER MARK", true},
    {0x115F, 0x1160, "HANGUL FILLER", false},
    {0x17B4, 0x17B5, "KHMER INHERENT VOWEL", false},
    {0x180E, 0x180E, "MONGOLIAN VOWEL SEPARATOR", false},
    {0x200B, 0x200B, "ZERO WIDTH SPACE", false},
    {0x200C, 0x200C, "ZERO WIDTH NON-JOINER", false},
    {0x200D, 0x200D, "ZERO WIDTH JOINER", false},
    {0x200E, 0x200E, "LEFT-TO-RIGHT MARK", true},
    {0x200F, 0x200F, "RIGHT-TO-LEFT MARK", true},
    {0x2028, 0x2028, "LINE SEPARATOR", false},
    {0x2029, 0x2029, "PARAGRAPH SEPARATOR", false},
    {0x202A, 0x202A, "LEFT-TO-RIGHT EMBEDDING", true},
    {0x202B, 0x202B, "RIGHT-TO-LEFT EMBEDDING", true},
    {0x202C, 0x202C, "POP DIRECTIONAL FORMATTING", true},
    {0x202D, 0x202D, "LEFT-TO-RIGHT OVERRIDE", true},
    {0x202E, 0x202E, "RIGHT-TO-LEFT OVERRIDE", true},
    {0x2060, 0x2060, "WORD JOINER", false},
    {0x2061, 0x2064, "INVISIBLE OPERATOR", false},
    {0x2066, 0x2066, "LEFT-TO-RIGHT ISOLATE", true},
    {0x2067, 0x2067, "RIGHT-TO-LEFT ISOLATE", true},
    {0x2068, 0x2068, "FIRST STRONG ISOLATE", true},
    {0x2069, 0x2069, "POP DIRECTIONAL ISOLATE", true},
    {0x3164, 0x3164, "HANGUL FILLER", false},
    {0xFE00, 0xFE0F, "VARIATION SELECTOR", false},
    {0xFEFF, 0xFEFF, "ZERO WIDTH NO-BREAK SPACE", false},
    {0xFFA0, 0xFFA0, "HALFWIDTH HANGUL FILLER", false},
    {0x1D173, 0x1D17A, "MUSICAL SYMBOL FORMAT CONTROL", false},
    {0xE0000, 0xE007F, "TAG", false},
    {0xE0100, 0xE01EF, "VARIATION SELECTOR", false},
};

// Scans the table in order and returns a pointer into it, or null for a character that is not
// listed. U+2063, for example, falls in the range 0x2061 to 0x2064 and gives "INVISIBLE OPERATOR".
const Flagged* flagged(char32_t c) {
  // Spares ASCII text the table scan.
  if (c < 0xAD) return nullptr;
  for (const Flagged& f : kFlagged) {
    if (c >= f.lo && c <= f.hi) return &f;
  }
  return nullptr;
}

// Pads to at least four uppercase digits: 0xAD gives "00AD", 0xE0001 gives "E0001".
std::string hex(char32_t c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04X", static_cast<unsigned>(c));
  return buf;
}

// Reports the first flagged character of a text, with how many follow.
void check_text(const Input& in, const std::string& what, const std::string& text,
                const SourcePosition& at, bool quote, Diagnostics& out) {
  if (!at.known()) return;
  const Flagged* first = nullptr;
  char32_t first_char = 0;
  std::size_t count = 0;
  // The loop header has no increment because decode_utf8 moves i past the character it decodes. On
  // malformed input the branch below steps over one byte itself, without which the loop would not
  // end.
  for (std::size_t i = 0; i < text.size();) {
    std::int32_t c = decode_utf8(text, i);
    if (c < 0) {
      ++i;
      continue;
    }
    if (const Flagged* f = flagged(static_cast<char32_t>(c))) {
      // Keeps the first hit for the message but counts every one, repeats and both kinds alike.
      if (count++ == 0) {
        first = f;
        first_char = static_cast<char32_t>(c);
      }
    }
  }
  if (first == nullptr) return;
  // The verb follows the subject: "function name ... contains", but "the docs of function ...
  // contain". With three U+200B in a text, the message names U+200B once and ends in "(and 2 more
  // such characters)".
  std::string message =
      what + (quote ? " " + quoted(text) + " contains" : " contain") + " U+" + hex(first_char) +
      " " + first->name + ", " +
      (first->bidi ? "a bidirectional control character" : "an invisible character");
  if (count > 1) message += " (and " + std::to_string(count - 1) + " more such characters)";
  out.push_back(diagnostic_at(in, Level::Warning, "invisible-character", std::move(message), at));
}

}  // namespace

// Bidirectional controls count as well. quoted in lint.cpp asks this, so a character that earns a
// warning here is also escaped when a message prints it.
bool is_invisible(char32_t c) {
  return flagged(c) != nullptr;
}

void check_invisible_characters(const Input& in, Diagnostics& out) {
  for (const Module& m : in.root.modules) {
    check_text(in, "module name", m.name, m.name_at, true, out);
    check_text(in, "module export", m.export_, m.export_at, true, out);
    for (const Function& f : m.functions) {
      check_text(in, "function export", f.export_, f.export_at, true, out);
      check_text(in, "function name", f.name, f.name_at, true, out);
      for (const Arg& a : f.args) {
        check_text(in, "argument name", a.name, a.name_at, true, out);
        check_text(in, "argument type", a.type, a.type_at, true, out);
      }
      check_text(in, "return type", f.return_, f.return_at, true, out);
      // Docs are optional, and the message names their function instead of quoting the whole text.
      if (f.docs)
        check_text(in, "the docs of function " + quoted(f.name), *f.docs, f.docs_at, false, out);
    }
  }
}

}  // namespace hostgen::cli::lint
