// One difference between two descriptions, as `hostgen diff` reports it.
#pragma once

#include <string>
#include <vector>

#include "hostgen.h"

namespace hostgen::cli::diff {

enum class Severity { Breaking, Warning, Compatible };

// A message is words and names: names (from a description) are shown as code
// (`name` in text, a code span in markdown) and escaped for each format.
struct Segment {
  std::string text;
  bool is_name = false;
};
using Message = std::vector<Segment>;

// Where something is in one of the two files: the byte offset of its value
// (none for a module or function that file does not have). Lines and
// columns are found when the report is rendered.
using Place = SourcePosition;

// A secondary fact of a change, e.g. one of the functions a shift moved.
struct Detail {
  Message message;
  Place old_at;
  Place new_at;
};

struct Change {
  Severity severity = Severity::Breaking;
  // Stable short name of the change's class, e.g. "function-inserted".
  std::string code;
  Message message;
  Place old_at;  // in the old description
  Place new_at;  // in the new description
  std::vector<Detail> details;
};

// Builds messages: words("removed from position ") + name("f").
inline Segment words(std::string text) {
  return Segment{std::move(text), false};
}
inline Segment name(std::string text) {
  return Segment{std::move(text), true};
}

}  // namespace hostgen::cli::diff
