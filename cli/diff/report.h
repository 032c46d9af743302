// The three forms of `hostgen diff`'s report.
#pragma once

#include <string>
#include <vector>

#include "change.h"
#include "diagnostic.h"
#include "sources.h"

namespace hostgen::cli::diff {

// The two files as the user named them, and the texts read from them
// (for the places' lines and columns, which count characters).
struct Files {
  std::string old_file;
  std::string new_file;
  const SourceText* old_text = nullptr;
  const SourceText* new_text = nullptr;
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

// A change as a diagnostic: its level by severity (breaking: error,
// warning: warning, compatible: note), its primary span at its place in the
// new file (in the old one when the new has none) with the other place as a
// secondary label, and each detail as a note at its new place.
//   error[function-removed]: `b` removed from position 1 of module `m` ...
Diagnostic as_diagnostic(const Change& change, const Files& files);

}  // namespace hostgen::cli::diff
