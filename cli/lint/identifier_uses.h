// Every identifier that a file-driven macro forms from a text of the
// description, as the macros' families list them (hostgen::identifier_uses):
// the linter's rules about names ask the macros, so they cannot disagree.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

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

using IdentifierUse = IdentUse;

// Calls `visit` for every identifier that generate_call_macro_with_all_host_functions,
// generate_synth_wasm_expr_type, generate_synth_dispatch_host_fn_tests and
// generate_linear_memory_host_fn_tests form from texts of `root`, macro by
// macro in that order, each in the order its expansion uses them.
// Identifiers made of fixed texts only are left out.
void for_each_identifier_use(const Root& root,
                             const std::function<void(const IdentifierUse&)>& visit);

}  // namespace hostgen::cli::lint
