#include "line_index.h"

#include <algorithm>

namespace hostgen {

LineIndex::LineIndex() : blocks_{BlockStart{1, 0}} {}

LineIndex::LineIndex(std::string_view text) : LineIndex() {
  append(text);
}

void LineIndex::append(std::string_view more) {
  text_ += more;
  // The last entry is the line of the last block's start; every block that
  // is now whole gets the entry of the block after it.
  for (std::size_t start = (blocks_.size() - 1) * kBlock; text_.size() - start >= kBlock;
       start += kBlock) {
    BlockStart at = blocks_.back();
    std::string_view block = std::string_view(text_).substr(start, kBlock);
    at.line += static_cast<std::size_t>(std::count(block.begin(), block.end(), '\n'));
    if (std::size_t nl = block.rfind('\n'); nl != std::string_view::npos) {
      at.line_start = start + nl + 1;
    }
    blocks_.push_back(at);
  }
}

json::Position LineIndex::char_position(std::size_t offset) const {
  const std::size_t end = std::min(offset, text_.size());
  const std::size_t block = end / kBlock;
  const BlockStart& at = blocks_[block];
  std::string_view before = std::string_view(text_).substr(block * kBlock, end - block * kBlock);
  std::size_t line =
      at.line + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
  std::size_t line_start = at.line_start;
  if (std::size_t nl = before.rfind('\n'); nl != std::string_view::npos) {
    line_start = block * kBlock + nl + 1;
  }
  return json::Position{line, offset - line_start + 1};
}

json::Position LineIndex::char_column_position(std::size_t offset) const {
  json::Position at = char_position(offset);
  const std::size_t end = std::min(offset, text_.size());
  const std::size_t line_start = offset - (at.column - 1);
  std::size_t column = 1;
  for (std::size_t i = line_start; i < end; ++i) {
    if ((static_cast<unsigned char>(text_[i]) & 0xC0) != 0x80) ++column;
  }
  at.column = column + (offset - end);
  return at;
}

}  // namespace hostgen
