// The linter behind `hostgen check`: everything a macro would refuse in a
// host-interface description (errors), and what would make its expansion
// fail to compile, collide or surprise (warnings and notes), each at the
// span of the offending value. The rules are declared in rules.h.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostic.h"
#include "hostgen.h"

namespace hostgen::cli::lint {

// Loads the description at `path` as the macros do (a relative path against
// CARGO_MANIFEST_DIR) and runs the rules. A description that does not load
// gives the one load error. Diagnostics come in file order; those without a
// position (large expansions of the whole file) come last. Their spans name
// `path` as given and point into `lines`.
//
// Example: a function named "sleep-for" gives the error
//   function name "sleep-for" is not a valid identifier:
//   generate_call_macro_with_all_host_functions, generate_synth_wasm_expr_type and
//   generate_synth_dispatch_host_fn_tests panic on it
// at the span of its value "sleep-for".
// Which rules run: all of them, or only those of Stage::Structure, which make
// a description unusable whatever names it holds (loading, export names,
// module sizes), for commands that read descriptions for other ends (diff,
// doc).
enum class Rules { All, Structure };

struct CheckResult {
  std::vector<Diagnostic> diagnostics;
  std::optional<Root> root;  // the description, when it loaded
  LineIndex lines;           // the text loaded, which the diagnostics point into
};
CheckResult check_description(const std::string& path, Rules rules = Rules::All);

// The same over a text held in memory (an editor's buffer, a file being
// fixed), named `file` in the diagnostics as a path given to check would be.
CheckResult check_text(const std::string& file, std::string_view text, Rules rules = Rules::All);

}  // namespace hostgen::cli::lint
