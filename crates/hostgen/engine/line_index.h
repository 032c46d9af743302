// Line and column of a byte offset in a text, found when a position is
// shown rather than kept for every value read.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "json/reader.h"

namespace hostgen {

// Where each line of a text starts (lines end at "\n"; a "\r" before it is
// the line's last byte). Built in one pass over the text; a lookup is a
// binary search.
//
//   LineIndex lines("{\n  \"a\": 1\n}");
//   lines.char_position(4)  -> line 2, column 3 (the '"' of "a")
class LineIndex {
 public:
  LineIndex() = default;
  explicit LineIndex(std::string_view text);

  // Line and column (both from 1; columns count bytes) of the byte at
  // `offset`. An offset past the text's end is on its last line.
  json::Position char_position(std::size_t offset) const;

 private:
  std::vector<std::size_t> starts_{0};
};

}  // namespace hostgen
