// The names the enumeration macro forms from the description: the module's,
// and each function's name, argument names and types and return type, all
// as written (call_macro_with_all_host_functions.cpp's item templates).
#include "identifier_uses.h"

namespace hostgen::call_macro_with_all_host_functions {

void identifier_uses(const Root& root, std::vector<IdentUse>& out) {
  constexpr MacroId m = MacroId::generate_call_macro_with_all_host_functions;
  for (const Module& module : root.modules) {
    out.push_back({m, "module name", &module.name, &module.name_at, "", "", nullptr});
    for (const Function& f : module.functions) {
      out.push_back({m, "function name", &f.name, &f.name_at, "", "", &f});
      for (const Arg& a : f.args) {
        out.push_back({m, "argument name", &a.name, &a.name_at, "", "", &f});
        out.push_back({m, "argument type", &a.type, &a.type_at, "", "", &f});
      }
      out.push_back({m, "return type", &f.return_, &f.return_at, "", "", &f});
    }
  }
}

}  // namespace hostgen::call_macro_with_all_host_functions
