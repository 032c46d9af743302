// The three forms of `hostgen diff`'s report.
#pragma once

#include <string>
#include <vector>

#include "change.h"

namespace hostgen::cli::diff {

// The two files as the user named them.
struct Files {
  std::string old_file;
  std::string new_file;
};

// One block per change, then the counts:
//   breaking[function-removed]: `b` removed from position 1 of module `m` ...
//     old: old.json:9:9
//     new: new.json:9:9
//     `m.c`: `x.1` -> `x.0` (old.json:10:9, new.json:9:9)
//
//   1 breaking, 0 warnings, 0 compatible
std::string render_text(const std::vector<Change>& changes, const Files& files);

// One JSON object: {"old": ..., "new": ..., "breaking": N, "warnings": N,
// "compatible": N, "changes": [{"severity", "code", "message", "old", "new",
// "details": [{"message", "old", "new"}]}]}, where "old" and "new" of a
// change are {"file", "line", "column"} (line and column 0: no position).
std::string render_json(const std::vector<Change>& changes, const Files& files);

// A pull-request comment: a heading with the counts, then one list per
// severity.
std::string render_markdown(const std::vector<Change>& changes, const Files& files);

}  // namespace hostgen::cli::diff
