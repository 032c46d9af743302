// The names the linear-memory test macro forms from the description: a
// builder with preloaded memory for each function that has one; its fixed
// test families form theirs from fixed texts.
#include "identifier_uses.h"
#include "synth_linear_memory_tests/preloaded_modules.h"

namespace hostgen::synth_linear_memory_tests {

void identifier_uses(const Root& root, std::vector<IdentUse>& out) {
  constexpr MacroId m = MacroId::generate_linear_memory_host_fn_tests;
  for (const Module& module : root.modules) {
    for (const Function& f : module.functions) {
      if (!has_preloaded_memory_builder(f.name)) continue;
      out.push_back({m, "function name", &f.name, &f.name_at, "wasm_module_calling_", "", &f});
    }
  }
}

}  // namespace hostgen::synth_linear_memory_tests
