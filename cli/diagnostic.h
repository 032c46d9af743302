// One diagnostic of the hostgen command (check, expand, diff): what it says and
// where in which file. Rendering (rustc-style text or one JSON object per line)
// lives in diagnostic.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace hostgen::cli {

enum class Level { Error, Warning, Note };

struct Diagnostic {
  Level level = Level::Error;
  // Stable short identifier of the diagnostic's class, e.g. "export-name",
  // "unknown-member"; documented in the README, never reworded.
  std::string code;
  std::string message;
  // The file as the user named it ("<input>" for the macro input of expand).
  std::string file;
  // 1-based position of the offending value; 0 when there is none.
  std::uint32_t line = 0;
  std::uint32_t column = 0;
  // Byte offset of the same position in the file.
  std::size_t offset = 0;
  // Extra lines shown after the source excerpt, each "help: ..." or "note: ...".
  std::vector<std::string> notes;
};

}  // namespace hostgen::cli
