// Every identifier that a file-driven macro forms from a text of the
// description, formed the way the macros form it: the linter's rules about
// names ask this one place, so they cannot disagree with the macros.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "hostgen.h"

namespace hostgen::cli::lint {

// A set of macros, one bit per MacroId.
using MacroSet = std::uint32_t;
inline MacroSet macro_bit(MacroId id) {
  return MacroSet{1} << static_cast<std::uint32_t>(id);
}
// "generate_a", "generate_a and generate_b", "generate_a, generate_b and
// generate_c", in MacroId order.
std::string macro_list(MacroSet macros);

// One identifier formed from one text: prefix + text + suffix.
struct IdentifierUse {
  MacroId macro;
  std::string_view what;  // the text's role: "function name", "argument type", ...
  const std::string& text;
  const SourcePosition& at;  // where the text's value starts
  std::string_view prefix;   // e.g. "wasm_module_calling_"; empty for the text itself
  std::string_view suffix;   // e.g. "_arg_2"
  bool whole() const { return prefix.empty() && suffix.empty(); }
  std::string formed() const;
};

// Calls `visit` for every identifier that generate_call_macro_with_all_host_functions,
// generate_synth_wasm_expr_type, generate_synth_dispatch_host_fn_tests and
// generate_linear_memory_host_fn_tests form from texts of `root`, macro by
// macro in that order, each in the order its expansion uses them.
// Identifiers made of fixed texts only are left out.
void for_each_identifier_use(const Root& root,
                             const std::function<void(const IdentifierUse&)>& visit);

}  // namespace hostgen::cli::lint
