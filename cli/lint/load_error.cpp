// A description that does not load: the loader's one message, placed.
#include <algorithm>
#include <cstdint>
#include <string>

#include "hostgen.h"
#include "lint/rules.h"

namespace hostgen::cli::lint {

Diagnostic load_error(const std::string& file, const LoadedDescription& loaded) {
  const LoadFailure& failure = loaded.root.error();
  Diagnostic d;
  d.level = Level::Error;
  d.code = failure.kind == Failure::Read ? "read" : "parse";
  d.message = failure.error.message;
  d.file = file;
  if (failure.json) {
    const std::size_t line = failure.json->line(), column = failure.json->column();
    d.line = static_cast<std::uint32_t>(std::min<std::size_t>(line, UINT32_MAX));
    d.column = static_cast<std::uint32_t>(std::min<std::size_t>(column, UINT32_MAX));
    d.offset = failure.json->offset();
  }
  return d;
}

}  // namespace hostgen::cli::lint
