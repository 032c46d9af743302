// `hostgen lsp`: the language server over stdin and stdout.
#pragma once

#include <string>
#include <vector>

namespace hostgen::cli::lsp {

// Takes the arguments after `lsp` and the version the server reports;
// gives the exit status.
int run_lsp(const std::vector<std::string>& args, std::string version);

}  // namespace hostgen::cli::lsp
