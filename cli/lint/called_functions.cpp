// Functions that a test macro's fixed tests always call: their module
// builders exist only for functions the description holds, so without them
// the expansion does not compile ("cannot find function
// `wasm_module_calling_...`").
#include <unordered_set>

#include "lint/rules.h"
#include "wording.h"

namespace hostgen::cli::lint {

void check_called_functions(const Input& in, Diagnostics& out) {
  std::unordered_set<std::string_view> present;
  for (const Module& m : in.root.modules) {
    for (const Function& f : m.functions) present.insert(f.name);
  }
  for (MacroId id : {MacroId::generate_synth_dispatch_host_fn_tests,
                     MacroId::generate_linear_memory_host_fn_tests}) {
    std::vector<std::string> missing, names;
    for (std::string& name : functions_always_called(id)) {
      if (present.count(name) != 0) continue;
      names.push_back(quoted(name));
      missing.push_back(std::move(name));
    }
    if (missing.empty()) continue;
    Diagnostic d = diagnostic_at(in, rule("missing-function"),
                                 std::string(macro_name(id)) + " calls the module builder of " +
                                     (missing.size() == 1 ? "a function" : "functions") +
                                     " this description lacks: " + listed(names, "and") +
                                     "; its expansion does not compile",
                                 SourcePosition{});
    d.notes.push_back(note("its fixed tests call `wasm_module_calling_" + missing.front() +
                           "`, which is made only for a function of that name"));
    out.push_back(std::move(d));
  }
}

}  // namespace hostgen::cli::lint
