/*
 * Forms module-builder names, as text or as identifiers, and writes the refusal assertion; both
 * builder_ident overloads go through builder_name, which alone adds the prefix here.
 */
#include "host_test.h"

#include <string>

#include "tokens/template.h"

namespace hostgen {

std::string builder_name(std::string_view function_name) {
  std::string text = "wasm_module_calling_";
  text += function_name;
  return text;
}

Ident builder_ident(std::string_view function_name) {
  return Ident::make(builder_name(function_name));
}

Ident builder_ident(const Function& function) {
  return builder_ident(function.name);
}

void invalid_input_assertion(RustWriter& out) {
  // The text names `res`, so the surrounding test must bind it first.
  emit<R"(
    assert!(HostError::result_matches_err(res, (ScErrorType::Value, ScErrorCode::InvalidInput)));
  )">(out);
}

}  // namespace hostgen
