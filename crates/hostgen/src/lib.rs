// The users' documentation, with its examples (which run as doc tests), is
// in doc/. The work is done by the C++ engine that the build script compiles
// into this crate; bridge.rs hands it each call's input tokens and turns its
// answer back into the compiler's tokens.
#![doc = include_str!("../doc/crate.md")]

extern crate proc_macro;

mod bridge;
mod route_check;

use proc_macro::TokenStream;

/// The ids of the engine's macros (one constant per macro, its name in upper
/// case) and `by_name`, which the build script reads from the engine's own
/// declarations.
mod engine_ids {
    include!(concat!(env!("OUT_DIR"), "/engine_ids.rs"));
}

#[doc = include_str!("../doc/generate_env_meta_consts.md")]
#[proc_macro]
pub fn generate_env_meta_consts(input: TokenStream) -> TokenStream {
    bridge::expand(engine_ids::GENERATE_ENV_META_CONSTS, input)
}

#[doc = include_str!("../doc/generate_call_macro_with_all_host_functions.md")]
#[proc_macro]
pub fn generate_call_macro_with_all_host_functions(input: TokenStream) -> TokenStream {
    bridge::expand(
        engine_ids::GENERATE_CALL_MACRO_WITH_ALL_HOST_FUNCTIONS,
        input,
    )
}

#[doc = include_str!("../doc/generate_synth_wasm_expr_type.md")]
#[proc_macro]
pub fn generate_synth_wasm_expr_type(input: TokenStream) -> TokenStream {
    bridge::expand(engine_ids::GENERATE_SYNTH_WASM_EXPR_TYPE, input)
}

#[doc = include_str!("../doc/generate_synth_dispatch_host_fn_tests.md")]
#[proc_macro]
pub fn generate_synth_dispatch_host_fn_tests(input: TokenStream) -> TokenStream {
    bridge::expand(engine_ids::GENERATE_SYNTH_DISPATCH_HOST_FN_TESTS, input)
}

#[doc = include_str!("../doc/generate_linear_memory_host_fn_tests.md")]
#[proc_macro]
pub fn generate_linear_memory_host_fn_tests(input: TokenStream) -> TokenStream {
    bridge::expand(engine_ids::GENERATE_LINEAR_MEMORY_HOST_FN_TESTS, input)
}

// Test hook (see route_check.rs): the expansion by text runs and tree by tree
// compared inside the compiler.
#[doc(hidden)]
#[proc_macro]
pub fn __route_check(input: TokenStream) -> TokenStream {
    route_check::run(input)
}
