// Every generator of the engine, as the macro table calls them.
#pragma once

#include "error.h"
#include "tokens/token.h"

namespace hostgen {

namespace call_macro_with_all_host_functions {
Result<TokenStream> generate(PathLiteral literal);
}

namespace synth_wasm_expr_type {
Result<TokenStream> generate(PathLiteral literal);
}

namespace synth_dispatch_host_fn_tests {
Result<TokenStream> generate_wasm_module_calling_host_functions(PathLiteral literal);
Result<TokenStream> generate_hostfn_call_with_wrong_types(PathLiteral literal);
Result<TokenStream> generate_hostfn_call_with_invalid_obj_handles(PathLiteral literal);
}  // namespace synth_dispatch_host_fn_tests

namespace synth_linear_memory_tests {
Result<TokenStream> generate_wasm_module_with_preloaded_linear_memory(PathLiteral literal);
TokenStream generate_tests_for_malformed_key_slices();
TokenStream generate_tests_for_malformed_val_data();
TokenStream generate_tests_for_bytes();
}  // namespace synth_linear_memory_tests

}  // namespace hostgen
