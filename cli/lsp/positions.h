// LSP positions (a line and a count of UTF-16 code units into it) against
// the byte offsets the rest of the command uses. Lines end at "\n", "\r\n"
// or "\r", as the protocol says.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace hostgen::cli::lsp {

struct Position {
  std::size_t line = 0;
  std::size_t character = 0;  // UTF-16 code units
};

class LineMap {
 public:
  explicit LineMap(std::string_view text);

  // The offset of `p`: a character past its line's end is the line's end,
  // a line past the last is the text's end, and a position inside a
  // character (the second unit of a surrogate pair) is that character's
  // start. Bytes that are no UTF-8 count one unit each.
  std::size_t offset(Position p) const;
  // The position of the character that starts at or holds `offset`.
  Position position(std::size_t offset) const;

  std::size_t line_count() const { return starts_.size(); }
  // The bytes of line `line`, without its end.
  std::string_view line_text(std::size_t line) const;

 private:
  std::string_view text_;
  std::vector<std::size_t> starts_;  // of each line
};

}  // namespace hostgen::cli::lsp
