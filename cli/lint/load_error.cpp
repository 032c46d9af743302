// A description that does not load: the loader's one message, placed.
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "hostgen.h"
#include "lint/rules.h"

namespace hostgen::cli::lint {
namespace {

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

Diagnostic load_error(const std::string& file, const LoadedDescription& loaded) {
  const std::string& message = loaded.root.error().message;
  Diagnostic d;
  d.level = Level::Error;
  d.code = message.rfind("error reading file", 0) == 0 ? "read" : "parse";
  d.message = message;
  d.file = file;
  if (loaded.json_error) {
    const std::size_t line = loaded.json_error->line(), column = loaded.json_error->column();
    d.line = static_cast<std::uint32_t>(std::min<std::size_t>(line, UINT32_MAX));
    d.column = static_cast<std::uint32_t>(std::min<std::size_t>(column, UINT32_MAX));
    d.offset = offset_of(file, line, column);
  }
  return d;
}

}  // namespace hostgen::cli::lint
