// The characters that must not reach a reader as they are: controls, and
// the invisible or direction-changing characters that would hide text or
// show it in another order than it is stored. One table serves every
// output: check's rule names them, and excerpts, the reference page and
// diff's report show them as \u{...} escapes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tokens/utf8.h"

namespace hostgen::cli {

enum class HiddenKind {
  Control,        // C0 and C1 controls, DEL
  Bidirectional,  // U+202E RIGHT-TO-LEFT OVERRIDE, U+2066 LEFT-TO-RIGHT ISOLATE, ...
  Invisible,      // U+200B ZERO WIDTH SPACE, U+3164 HANGUL FILLER, ...
};

struct HiddenCharacter {
  char32_t lo, hi;   // the range of code points
  const char* name;  // "RIGHT-TO-LEFT OVERRIDE"; for controls "CONTROL"
  HiddenKind kind;
};

// The entry of `c`, or nullptr when it may be shown as it is.
//   hidden_character(U'\u3164')->name  -> "HANGUL FILLER"
//   hidden_character(U'a')             -> nullptr
const HiddenCharacter* hidden_character(char32_t c);

inline bool is_hidden_character(char32_t c) {
  return hidden_character(c) != nullptr;
}

// "U+202E", "U+0065": at least four hex digits.
std::string code_point_name(char32_t c);

// Appends "\u{202e}" for U+202E.
void append_unicode_escape(std::string& out, char32_t c);

// `text` with every hidden character (tab and newline included) in its
// \u{...} form: "a\u{202e}b". For one-line outputs (terminal, markdown).
std::string shown(std::string_view text);

// Calls `plain(part)` for each run of ordinary characters of `text` and
// `hidden(code_point)` for each hidden character, in order. Bytes that are
// not UTF-8 are passed on as plain text.
template <class Plain, class Hidden>
void split_hidden(std::string_view text, Plain plain, Hidden hidden) {
  std::size_t start = 0, i = 0;
  while (i < text.size()) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    // Printable ASCII is never hidden.
    if (b >= 0x20 && b < 0x7F) {
      ++i;
      continue;
    }
    std::size_t next = i;
    const std::int32_t cp = decode_utf8(text, next);
    if (cp < 0 || !is_hidden_character(static_cast<char32_t>(cp))) {
      i = cp < 0 ? i + 1 : next;
      continue;
    }
    if (i > start) plain(text.substr(start, i - start));
    hidden(static_cast<char32_t>(cp));
    i = start = next;
  }
  if (start < text.size()) plain(text.substr(start));
}

}  // namespace hostgen::cli
