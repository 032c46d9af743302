// The hostgen command's subcommands. Each takes the arguments after its name
// and returns the process exit code.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "description.h"

namespace hostgen::cli {

int run_expand(const std::vector<std::string>& args);
int run_check(const std::vector<std::string>& args);
int run_diff(const std::vector<std::string>& args);
int run_doc(const std::vector<std::string>& args);

class Reporter;

// Loads the description at `path` and runs every validation of `check`,
// reporting what they find through `reporter` exactly as `check` does.
// Gives the records when nothing is an error (warnings are fine). May throw
// Panic (a relative path without CARGO_MANIFEST_DIR) or std::bad_alloc.
std::optional<Root> load_checked(const std::string& path, Reporter& reporter);

}  // namespace hostgen::cli
