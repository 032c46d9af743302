// The texts that diagnostics point into, and how a byte offset of one is
// shown: line and column, both from 1, columns counting characters (Unicode
// scalar values) as rustc counts them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hostgen.h"

namespace hostgen::cli {

struct Location {
  std::size_t line = 1;
  std::size_t column = 1;
};

// The line that holds a byte offset: its bytes [begin, end) without the
// line break (a "\r" before the "\n" is left out too), and its number.
struct SourceLine {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::size_t number = 1;
};

// The files of the diagnostics being reported, by the name their spans
// give. Holds pointers: each LineIndex must outlive the Sources.
class Sources {
 public:
  Sources() = default;
  Sources(std::string_view file, const LineIndex& text) { add(file, text); }

  void add(std::string_view file, const LineIndex& text);
  // The text of `file`, or nullptr when it is not known (no excerpt then,
  // and no line or column).
  const LineIndex* find(std::string_view file) const;

 private:
  std::vector<std::pair<std::string, const LineIndex*>> files_;
};

// The line of `offset` (clipped to the text's end).
SourceLine line_of(const LineIndex& text, std::size_t offset);

// Line and character column of `offset` (clipped to the text's end):
//   locate(LineIndex("ab\n\xC3\xA9x"), 5)  -> line 2, column 2 (the 'x')
Location locate(const LineIndex& text, std::size_t offset);

// Characters in UTF-8 `bytes`: every byte but continuation bytes counts one.
std::size_t count_characters(std::string_view bytes);

}  // namespace hostgen::cli
