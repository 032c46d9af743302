// How large each file-driven macro's expansion will be, estimated from
// counts and text lengths of the description without expanding it.
#pragma once

#include <array>
#include <string>

#include "hostgen.h"

namespace hostgen::cli::lint {

struct ExpansionEstimate {
  MacroId macro;
  double bytes = 0;  // of the expansion printed as Rust source
  // The function that contributes most, its share and what makes it large.
  const Function* largest = nullptr;
  double largest_bytes = 0;
  std::string largest_reason{};
};

// One estimate per file-driven macro, in MacroId order. The estimates are
// calibrated against printed expansions and meant to be right within a
// fifth for descriptions past a few hundred kilobytes of output.
//
// Example: one function with 4,000 object arguments gives about 646 MB for
// generate_synth_dispatch_host_fn_tests: 4,000 invalid-handle tests that
// each pass all 4,000 arguments.
std::array<ExpansionEstimate, 4> estimate_expansions(const Root& root);

}  // namespace hostgen::cli::lint
