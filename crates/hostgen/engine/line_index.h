// Line and column of a byte offset in a text, found when a position is
// shown rather than kept for every value read.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "json/reader.h"

namespace hostgen {

// A text kept for finding the line and column of its offsets (lines end at
// "\n"; a "\r" before it is the line's last byte). It holds a copy of the
// text and, per 64 KiB block, the line where the block starts: memory is the
// text's size whatever its line count, and a lookup scans at most one block.
//
//   LineIndex lines("{\n  \"a\": 1\n}");
//   lines.char_position(4)  -> line 2, column 3 (the '"' of "a")
class LineIndex {
 public:
  LineIndex();
  explicit LineIndex(std::string_view text);

  // Adds `more` to the end of the text (a text read in chunks).
  void append(std::string_view more);

  // Line and column (both from 1; columns count bytes) of the byte at
  // `offset`. An offset past the text's end is on its last line.
  json::Position char_position(std::size_t offset) const;

  // The same with the column counted in characters, as the compiler counts
  // them: every byte that does not continue a UTF-8 sequence is one.
  json::Position char_column_position(std::size_t offset) const;

  // The text, as appended.
  std::string_view text() const { return text_; }

 private:
  static constexpr std::size_t kBlock = 64 * 1024;
  // The line of a block's first byte and the offset where that line starts.
  struct BlockStart {
    std::size_t line;
    std::size_t line_start;
  };
  std::string text_;
  std::vector<BlockStart> blocks_;  // one per whole block, and one for the last
};

}  // namespace hostgen
