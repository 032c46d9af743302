// `hostgen check --fix [--dry-run]`: applies the certain fixes to each
// description in place (or prints them as a unified diff), then reports
// what is left as `check` does.
#pragma once

#include "reporter.h"

namespace hostgen::cli::fix {

// `args` are check's, already parsed, with --fix given, and `reporter` its
// reporter. Gives the exit status: that of a check of the fixed text, or 2
// when a file could not be read or written or changed while it was fixed.
int run_fix(const Arguments& args, Reporter& reporter);

}  // namespace hostgen::cli::fix
