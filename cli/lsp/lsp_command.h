// `hostgen lsp`: the language server over stdin and stdout.
#pragma once

#include "args.h"

namespace hostgen::cli {
class Reporter;
}

namespace hostgen::cli::lsp {

// Serves on stdin and stdout until the client exits; gives the exit status.
int run_lsp(const Arguments& args, Reporter& reporter);

}  // namespace hostgen::cli::lsp
