// The names the dispatch test macro forms from the description, generator
// by generator: one module builder per function, the wrong-type tests (named
// as plan_wrong_type_tests names them, the other arguments passed by their
// types' names), and one invalid-handle test per object-typed argument of an
// in-range function (every argument passed by its type's name).
#include "identifier_uses.h"
#include "synth_dispatch_host_fn_tests/invalid_handle_tests.h"
#include "synth_dispatch_host_fn_tests/protocol.h"
#include "synth_dispatch_host_fn_tests/wrong_type_tests.h"

namespace hostgen::synth_dispatch_host_fn_tests {

void identifier_uses(const Root& root, std::vector<IdentUse>& out) {
  constexpr MacroId m = MacroId::generate_synth_dispatch_host_fn_tests;
  constexpr std::string_view kBuilderPrefix = "wasm_module_calling_";
  for (const Module& module : root.modules) {
    for (const Function& f : module.functions) {
      out.push_back({m, "function name", &f.name, &f.name_at, kBuilderPrefix, "", &f});
    }
  }

  const TypeHierarchy& hierarchy = TypeHierarchy::get();
  for (const WrongTypeTest& test : plan_wrong_type_tests(root)) {
    const Function& f = *test.carrier;
    constexpr std::string_view prefix = "dispatch_with_wrong_arg_type_";
    out.push_back({m, "function name", &f.name, &f.name_at, prefix,
                   test.name.substr(prefix.size() + f.name.size()), &f});
    // The other arguments are named in the blocks, one per wrong type;
    // "Val" has none.
    if (hierarchy.wrong_types_of(test.type).empty()) continue;
    for (std::size_t j = 0; j < f.args.size(); ++j) {
      if (j != test.position) {
        out.push_back({m, "argument type", &f.args[j].type, &f.args[j].type_at, "", "", &f});
      }
    }
  }

  for (const Module& module : root.modules) {
    for (const Function& f : module.functions) {
      if (!check_function_protocol_is_in_range(f)) continue;
      if (f.name == kSpecialCaseFunction) continue;
      bool any = false;
      for (std::size_t i = 0; i < f.args.size(); ++i) {
        if (!is_object_type(f.args[i].type)) continue;
        any = true;
        out.push_back({m, "function name", &f.name, &f.name_at, "invalid_object_handle_",
                       "_arg_" + std::to_string(i), &f});
      }
      if (!any) continue;
      for (const Arg& a : f.args) {
        out.push_back({m, "argument type", &a.type, &a.type_at, "", "", &f});
      }
    }
  }
}

}  // namespace hostgen::synth_dispatch_host_fn_tests
