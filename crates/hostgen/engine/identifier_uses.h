// Every identifier that a file-driven macro forms from a text of the
// description. Each family lists its own next to the templates that form
// them; hosts ask here which texts become names (the linter's name rules,
// and a panic's place).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "description.h"
#include "macros.h"

namespace hostgen {

// One identifier formed from one text: prefix + text + suffix.
struct IdentUse {
  MacroId macro;
  std::string_view what;  // the text's role: "function name", "argument type", ...
  const std::string* text;
  const SourcePosition* at;  // where the text's value starts
  std::string_view prefix;   // e.g. "wasm_module_calling_"; empty for the text itself
  std::string suffix;        // e.g. "_arg_2"
  const Function* function;  // the function the text belongs to; none for a module name
  bool whole() const { return prefix.empty() && suffix.empty(); }
  std::string formed() const;
};

// Appends the identifiers that macro `id` forms from texts of `root`, in the
// order its expansion forms them (generator by generator). Identifiers made
// of fixed texts only are left out; generate_env_meta_consts forms none.
// The uses point into `root`.
void identifier_uses(MacroId id, const Root& root, std::vector<IdentUse>& out);

namespace call_macro_with_all_host_functions {
void identifier_uses(const Root& root, std::vector<IdentUse>& out);
}
namespace synth_wasm_expr_type {
void identifier_uses(const Root& root, std::vector<IdentUse>& out);
}
namespace synth_dispatch_host_fn_tests {
void identifier_uses(const Root& root, std::vector<IdentUse>& out);
}
namespace synth_linear_memory_tests {
void identifier_uses(const Root& root, std::vector<IdentUse>& out);
}

}  // namespace hostgen
