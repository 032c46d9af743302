#include "line_index.h"

#include <algorithm>
#include <cstring>

namespace hostgen {

LineIndex::LineIndex(std::string_view text) {
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  for (const char* p = begin; p != end;) {
    const void* newline = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
    if (newline == nullptr) break;
    p = static_cast<const char*>(newline) + 1;
    starts_.push_back(static_cast<std::size_t>(p - begin));
  }
}

json::Position LineIndex::char_position(std::size_t offset) const {
  // The last line start at or before `offset`; the first is 0.
  auto after = std::upper_bound(starts_.begin(), starts_.end(), offset);
  std::size_t line = static_cast<std::size_t>(after - starts_.begin());
  return json::Position{line, offset - starts_[line - 1] + 1};
}

}  // namespace hostgen
