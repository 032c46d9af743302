// The texts that diagnostics point into, and how a byte offset of one is
// shown: line and column, both from 1, columns counting characters (Unicode
// scalar values) as rustc counts them.
#pragma once

#include <cstddef>
#include <deque>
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

// A text and the places of its offsets, for many lookups: it keeps, for
// every 4 KiB of the text up to the furthest offset asked, the line and
// character column there, so that a lookup scans at most 4 KiB and the text
// is scanned once in all, however long its lines (a minified description is
// one line) and in whatever order the offsets come.
class SourceText {
 public:
  explicit SourceText(const LineIndex& text);

  std::string_view text() const { return text_; }
  // Offsets past the text's end are at its end.
  Location locate(std::size_t offset) const;
  SourceLine line_of(std::size_t offset) const;

 private:
  static constexpr std::size_t kStep = 4096;
  struct Mark {
    std::size_t offset, line, line_begin, column;
  };
  Mark at(std::size_t offset) const;
  Mark advance(Mark from, std::size_t to) const;

  std::string_view text_;
  mutable std::vector<Mark> marks_;  // marks_[k] is at offset k * kStep
  // The end of the line last asked for, found once for many lookups in it.
  mutable std::size_t last_line_begin_ = static_cast<std::size_t>(-1);
  mutable std::size_t last_line_end_ = 0;
};

// The files of the diagnostics being reported, by the name their spans
// give. Each LineIndex must outlive the Sources.
class Sources {
 public:
  Sources() = default;
  Sources(std::string_view file, const LineIndex& text) { add(file, text); }

  void add(std::string_view file, const LineIndex& text);
  // The text of `file`, or nullptr when it is not known (no excerpt then,
  // and no line or column).
  const SourceText* find(std::string_view file) const;

 private:
  std::deque<std::pair<std::string, SourceText>> files_;
};

// Line and character column of one offset (clipped to the text's end);
// many lookups in one text go through a SourceText.
//   locate(LineIndex("ab\n\xC3\xA9x"), 5)  -> line 2, column 2 (the 'x')
Location locate(const LineIndex& text, std::size_t offset);

// Characters in UTF-8 `bytes`: every byte but continuation bytes counts one.
std::size_t count_characters(std::string_view bytes);

}  // namespace hostgen::cli
