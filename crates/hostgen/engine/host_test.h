// What the emitted tests of both test macros share: the name of the module
// builder a test calls, and the assertion that the call was refused as
// invalid input.
#pragma once

#include <string_view>

#include "description.h"
#include "tokens/token.h"

namespace hostgen {

// "wasm_module_calling_" followed by the function's name exactly as the
// description writes it (not its export); the module takes no part in it.
// Carries the call-site span; panics when the result is not an identifier.
//
// Example: a function named "vec_len" gives `wasm_module_calling_vec_len`.
Ident builder_ident(std::string_view function_name);
Ident builder_ident(const Function& function);

// `assert!(HostError::result_matches_err(res, (ScErrorType::Value,
// ScErrorCode::InvalidInput)));`: the call result `res` is the host's
// refusal of an argument.
const TokenStream& invalid_input_assertion();

}  // namespace hostgen
