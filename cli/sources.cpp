/*
 * Turns byte offsets into line and column numbers and finds the bounds of the line around an
 * offset. Lookups in a SourceText go through `at`, which adds marks as far as needed and scans on
 * from the last one at or before the offset. The const lookups change the mutable marks and the
 * remembered line end, so threads sharing a SourceText must take turns.
 */
#include "sources.h"

#include <algorithm>

namespace hostgen::cli {

SourceText::SourceText(const LineIndex& text) : text_(text.text()), marks_{Mark{0, 1, 0, 1}} {}

SourceText::Mark SourceText::advance(Mark from, std::size_t to) const {
  const std::string_view part = text_.substr(from.offset, to - from.offset);
  const std::size_t nl = part.rfind('\n');
  if (nl == std::string_view::npos) {
    from.column += count_characters(part);
  } else {
    from.line += static_cast<std::size_t>(std::count(part.begin(), part.end(), '\n'));
    from.line_begin = from.offset + nl + 1;
    // Going from the start of "ab\ncd" to offset 4 finds the break at 2, so the line begins at 3
    // and "c" makes the column 2.
    from.column = 1 + count_characters(part.substr(nl + 1));
  }
  from.offset = to;
  return from;
}

SourceText::Mark SourceText::at(std::size_t offset) const {
  offset = std::min(offset, text_.size());
  // For offset 10000 this adds marks at 4096 and 8192; the last scan then starts at marks_[2] and
  // covers 1808 bytes.
  while (marks_.back().offset + kStep <= offset) {
    marks_.push_back(advance(marks_.back(), marks_.back().offset + kStep));
  }
  return advance(marks_[offset / kStep], offset);
}

Location SourceText::locate(std::size_t offset) const {
  const Mark m = at(offset);
  return Location{m.line, m.column};
}

SourceLine SourceText::line_of(std::size_t offset) const {
  const Mark m = at(offset);
  SourceLine line{m.line_begin, 0, m.line};
  if (m.line_begin != last_line_begin_) {
    // No break lies between the line's start and the offset, so the search can start here; an
    // offset on the "\n" itself finds that one.
    const std::size_t nl = text_.find('\n', m.offset);
    last_line_end_ = nl == std::string_view::npos ? text_.size() : nl;
    // A "\r" before the line break is not the line's.
    if (nl != std::string_view::npos && last_line_end_ > line.begin &&
        text_[last_line_end_ - 1] == '\r') {
      --last_line_end_;
    }
    last_line_begin_ = m.line_begin;
  }
  line.end = last_line_end_;
  return line;
}

void Sources::add(std::string_view file, const LineIndex& text) {
  // Growing a deque at its end leaves its elements in place, so pointers from `find` survive later
  // calls.
  files_.emplace_back(std::string(file), SourceText(text));
}

const SourceText* Sources::find(std::string_view file) const {
  for (const auto& [name, text] : files_) {
    if (name == file) return &text;
  }
  return nullptr;
}

Location locate(const LineIndex& text, std::size_t offset) {
  const json::Position at = text.char_column_position(std::min(offset, text.text().size()));
  return Location{at.line, at.column};
}

std::size_t count_characters(std::string_view bytes) {
  std::size_t n = 0;
  for (char c : bytes) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

}  // namespace hostgen::cli
