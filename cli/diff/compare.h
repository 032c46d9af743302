// `hostgen diff`'s comparison: two descriptions as the contracts see them.
#pragma once

#include <vector>

#include "change.h"
#include "hostgen.h"

namespace hostgen::cli::diff {

// Every difference between two valid descriptions (each passed the export-
// name checks), breaking changes first, then warnings, then compatible
// changes; within each class in the order of the new file.
//
// A contract imports a host function by (module export, function export),
// and function exports are positional, so:
//   - modules are matched by name, then the rest by export; a matched module
//     whose export changed breaks every function in it;
//   - functions are aligned by name (see align_functions); each run of
//     insertions, removals and moves is one change that names the functions
//     whose exports it shifted, instead of one change per shifted function;
//   - a function that kept its place is compared field by field: argument
//     count and types, return type, the protocol range (raising or adding the
//     minimum, lowering or adding the maximum break), names and docs
//     (compatible);
//   - functions appended with a fresh export are compatible, and every new
//     function without `min_supported_protocol` gets a warning.
// O(n log n) in the number of functions.
std::vector<Change> compare(const Root& old_root, const Root& new_root);

}  // namespace hostgen::cli::diff
