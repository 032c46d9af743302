// The hostgen command's subcommands. Each takes the arguments after its name
// and returns the process exit code.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "hostgen.h"
#include "lint/lint.h"

namespace hostgen::cli {

int run_expand(const std::vector<std::string>& args);
int run_check(const std::vector<std::string>& args);
int run_diff(const std::vector<std::string>& args);
int run_doc(const std::vector<std::string>& args);

class Reporter;

// Loads the description at `path` and runs `check`'s rules (all of them, or
// those of lint::Rules::Structure: loading, export names and module sizes),
// reporting what they find through `reporter` exactly as `check` does.
// Gives the records when nothing is an error (warnings are fine), and sets
// `lines`, when given, to the line index of the text read. May throw
// Panic (a relative path without CARGO_MANIFEST_DIR) or std::bad_alloc.
std::optional<Root> load_checked(const std::string& path, Reporter& reporter,
                                 lint::Rules rules = lint::Rules::Structure,
                                 LineIndex* lines = nullptr);

}  // namespace hostgen::cli
