// A description that does not load: the loader's one message, placed.
#include <charconv>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "lint/rules.h"
#include "path.h"

namespace hostgen::cli::lint {
namespace {

// Reads "N" at the end of `text`, which must then end in `before` + N;
// shortens `text` to what precedes.
bool take_trailing_number(std::string_view& text, std::string_view before, std::size_t& value) {
  std::size_t digits = 0;
  while (digits < text.size() && text[text.size() - 1 - digits] >= '0' &&
         text[text.size() - 1 - digits] <= '9') {
    ++digits;
  }
  if (digits == 0 || text.size() < digits + before.size()) return false;
  std::string_view number = text.substr(text.size() - digits);
  std::string_view head = text.substr(0, text.size() - digits);
  if (head.substr(head.size() - before.size()) != before) return false;
  if (std::from_chars(number.data(), number.data() + number.size(), value).ec != std::errc()) {
    return false;
  }
  text = head.substr(0, head.size() - before.size());
  return true;
}

// Byte offset of (line, column) in the file, columns counting bytes from 1;
// 0 when the file cannot be read again.
std::size_t offset_of(const std::string& file, std::size_t line, std::size_t column) {
  std::ifstream in(abs_from_rel_to_manifest(file), std::ios::binary);
  if (!in) return 0;
  std::size_t offset = 0;
  for (std::size_t l = 1; l < line; ++l) {
    std::string skipped;
    if (!std::getline(in, skipped)) return 0;
    offset += skipped.size() + 1;
  }
  return offset + (column > 0 ? column - 1 : 0);
}

}  // namespace

Diagnostic load_error(const std::string& file, const std::string& message) {
  Diagnostic d;
  d.level = Level::Error;
  d.code = message.rfind("error reading file", 0) == 0 ? "read" : "parse";
  d.message = message;
  d.file = file;
  std::string_view rest = message;
  std::size_t line = 0, column = 0;
  if (take_trailing_number(rest, " column ", column) &&
      take_trailing_number(rest, " at line ", line)) {
    d.line = static_cast<std::uint32_t>(line);
    d.column = static_cast<std::uint32_t>(column);
    d.offset = offset_of(file, line, column);
  }
  return d;
}

}  // namespace hostgen::cli::lint
