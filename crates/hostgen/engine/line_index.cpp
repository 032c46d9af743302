#include "line_index.h"

#include <algorithm>

namespace hostgen {

LineIndex::LineIndex() : blocks_{BlockStart{1, 0}} {}

LineIndex::LineIndex(std::string_view text) : text_(text) {
  blocks_.reserve(text.size() / kBlock + 1);
  BlockStart at{1, 0};
  for (std::size_t start = 0;; start += kBlock) {
    blocks_.push_back(at);
    if (text.size() - start < kBlock) break;
    std::string_view block = text.substr(start, kBlock);
    at.line += static_cast<std::size_t>(std::count(block.begin(), block.end(), '\n'));
    if (std::size_t nl = block.rfind('\n'); nl != std::string_view::npos) {
      at.line_start = start + nl + 1;
    }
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

}  // namespace hostgen
