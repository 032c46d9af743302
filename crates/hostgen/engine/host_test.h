// What the emitted tests of both test macros share: the name of the module
// builder a test calls, and the assertion that the call was refused as
// invalid input.
#pragma once

#include <string>
#include <string_view>

#include "description.h"
#include "tokens/template.h"
#include "tokens/token.h"

namespace hostgen {

// "wasm_module_calling_" followed by the function's name exactly as the
// description writes it (not its export); the module takes no part in it.
//
// Example: a function named "vec_len" gives "wasm_module_calling_vec_len".
std::string builder_name(std::string_view function_name);

// The builder's name as an identifier with the call-site span; panics when
// it is not an identifier.
Ident builder_ident(std::string_view function_name);
Ident builder_ident(const Function& function);

// The builder's name as a template fill (`"builder"_h = builder(name)`):
// checked and written where the expansion reaches its hole, as ident() is,
// so that names panic in the order the text uses them.
inline auto builder(std::string_view function_name) {
  return [text = builder_name(function_name)](RustWriter& out) { ident(text)(out); };
}

// `assert!(HostError::result_matches_err(res, (ScErrorType::Value,
// ScErrorCode::InvalidInput)));`: the call result `res` is the host's
// refusal of an argument. A fill.
void invalid_input_assertion(RustWriter& out);

}  // namespace hostgen
