/*
 * Builds an identifier from a fixed prefix and a function's name: `add` gives
 * `wasm_module_calling_add`.
 */
#include "builder_ident.h"

#include <string>

namespace hostgen {

Ident builder_ident(std::string_view function_name) {
  std::string text = "wasm_module_calling_";
  text += function_name;
  return Ident::make(text);
}

Ident builder_ident(const Function& function) {
  return builder_ident(function.name);
}

}  // namespace hostgen
