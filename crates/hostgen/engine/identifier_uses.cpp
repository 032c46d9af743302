/*
 * Spells out a use's identifier and routes a macro id to the family that lists its uses.
 */
#include "identifier_uses.h"

namespace hostgen {

std::string IdentUse::formed() const {
  std::string out;
  out.reserve(prefix.size() + text->size() + suffix.size());
  // Reads through `text`, so the Root it points into must still be alive.
  out.append(prefix).append(*text).append(suffix);
  return out;
}

void identifier_uses(MacroId id, const Root& root, std::vector<IdentUse>& out) {
  // Without a default case, compilers can warn about an enumerator left out here.
  switch (id) {
    case MacroId::generate_env_meta_consts:
      return;
    case MacroId::generate_call_macro_with_all_host_functions:
      return call_macro_with_all_host_functions::identifier_uses(root, out);
    case MacroId::generate_synth_wasm_expr_type:
      return synth_wasm_expr_type::identifier_uses(root, out);
    case MacroId::generate_synth_dispatch_host_fn_tests:
      return synth_dispatch_host_fn_tests::identifier_uses(root, out);
    case MacroId::generate_linear_memory_host_fn_tests:
      return synth_linear_memory_tests::identifier_uses(root, out);
  }
}

}  // namespace hostgen
