// The template part of hidden_characters.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tokens/utf8.h"

namespace hostgen::cli {

template <class Plain, class Hidden>
void split_hidden(std::string_view text, Plain plain, Hidden hidden) {
  // `start` is where the plain run not yet passed on begins; `i` is the byte being looked at.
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
      // A byte that does not decode is stepped over alone and stays in the run.
      i = cp < 0 ? i + 1 : next;
      continue;
    }
    // Skips the empty run between adjacent hidden characters. For "a", U+202E, "b" the run is [0,
    // 1), then `start` becomes 4.
    if (i > start) plain(text.substr(start, i - start));
    hidden(static_cast<char32_t>(cp));
    i = start = next;
  }
  if (start < text.size()) plain(text.substr(start));
}

}  // namespace hostgen::cli
