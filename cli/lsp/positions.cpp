/*
 * Indexes where each line of a text starts, then converts between byte offsets and positions by
 * walking only the line concerned. Both conversions step through characters with the same width
 * function, so they agree on units. The map views the text without owning it, so the text must
 * outlive the map and stay unchanged.
 */
#include "lsp/positions.h"

#include <algorithm>

namespace hostgen::cli::lsp {
namespace {

// The byte length of the UTF-8 character starting with `b` and its UTF-16
// length; a byte that starts none is one byte, one unit.
struct Width {
  std::size_t bytes, units;
};
Width width_at(std::string_view s, std::size_t i) {
  const auto b = static_cast<unsigned char>(s[i]);
  // The top bits of the first byte give the length: 0xC3 >> 5 is 6, so two bytes; 0xF0 >> 3 is 30,
  // so four.
  std::size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
  if (i + n > s.size()) return {1, 1};
  for (std::size_t k = 1; k < n; ++k) {
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return {1, 1};
  }
  return {n, n == 4 ? 2u : 1u};
}

}  // namespace

LineMap::LineMap(std::string_view text) : text_(text) {
  starts_.push_back(0);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      starts_.push_back(i + 1);
    } else if (text[i] == '\r') {
      // Skipping the "\n" makes "\r\n" one line end: "a\r\nb" gives starts 0 and 3.
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      starts_.push_back(i + 1);
    }
  }
}

std::string_view LineMap::line_text(std::size_t line) const {
  if (line >= starts_.size()) return {};
  const std::size_t begin = starts_[line];
  std::size_t end = line + 1 < starts_.size() ? starts_[line + 1] : text_.size();
  if (end > begin && text_[end - 1] == '\n') --end;
  if (end > begin && text_[end - 1] == '\r') --end;
  return text_.substr(begin, end - begin);
}

std::size_t LineMap::offset(Position p) const {
  if (p.line >= starts_.size()) return text_.size();
  const std::string_view line = line_text(p.line);
  std::size_t i = 0, units = 0;
  while (i < line.size()) {
    const Width w = width_at(line, i);
    // In "a😀b", character 3 takes one unit and then two, and stops at byte 5, before "b".
    if (units + w.units > p.character) break;
    units += w.units;
    i += w.bytes;
  }
  return starts_[p.line] + i;
}

Position LineMap::position(std::size_t offset) const {
  offset = std::min(offset, text_.size());
  const auto it = std::upper_bound(starts_.begin(), starts_.end(), offset);
  const std::size_t line = static_cast<std::size_t>(it - starts_.begin()) - 1;
  const std::string_view text = line_text(line);
  const std::size_t end = std::min(offset - starts_[line], text.size());
  std::size_t i = 0, units = 0;
  while (i < end) {
    const Width w = width_at(text, i);
    if (i + w.bytes > end) break;
    units += w.units;
    i += w.bytes;
  }
  return Position{line, units};
}

}  // namespace hostgen::cli::lsp
