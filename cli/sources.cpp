#include "sources.h"

#include <algorithm>

namespace hostgen::cli {

void Sources::add(std::string_view file, const LineIndex& text) {
  files_.emplace_back(std::string(file), &text);
}

const LineIndex* Sources::find(std::string_view file) const {
  for (const auto& [name, text] : files_) {
    if (name == file) return text;
  }
  return nullptr;
}

SourceLine line_of(const LineIndex& text, std::size_t offset) {
  const std::string_view all = text.text();
  offset = std::min(offset, all.size());
  const json::Position at = text.char_position(offset);
  SourceLine line;
  line.number = at.line;
  line.begin = offset - (at.column - 1);
  const std::size_t nl = all.find('\n', offset);
  line.end = nl == std::string_view::npos ? all.size() : nl;
  if (line.end > line.begin && all[line.end - 1] == '\r' && nl != std::string_view::npos) {
    --line.end;
  }
  return line;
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
