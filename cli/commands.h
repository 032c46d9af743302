// The hostgen command's subcommands. Each takes the arguments after its name
// and returns the process exit code.
#pragma once

#include <string>
#include <vector>

namespace hostgen::cli {

int run_expand(const std::vector<std::string>& args);
int run_check(const std::vector<std::string>& args);

}  // namespace hostgen::cli
