// The users' documentation, with its examples (which run as doc tests), is
// in doc/. The work is done by the C++ engine that the build script compiles
// into this crate; bridge.rs hands it each call's input tokens and turns its
// answer back into the compiler's tokens.
#![doc = include_str!("../doc/crate.md")]

extern crate proc_macro;

mod bridge;

use proc_macro::TokenStream;

#[doc = include_str!("../doc/generate_env_meta_consts.md")]
#[proc_macro]
pub fn generate_env_meta_consts(input: TokenStream) -> TokenStream {
    bridge::expand("generate_env_meta_consts", input)
}

#[doc = include_str!("../doc/generate_call_macro_with_all_host_functions.md")]
#[proc_macro]
pub fn generate_call_macro_with_all_host_functions(input: TokenStream) -> TokenStream {
    bridge::expand("generate_call_macro_with_all_host_functions", input)
}

#[doc = include_str!("../doc/generate_synth_wasm_expr_type.md")]
#[proc_macro]
pub fn generate_synth_wasm_expr_type(input: TokenStream) -> TokenStream {
    bridge::expand("generate_synth_wasm_expr_type", input)
}

#[doc = include_str!("../doc/generate_synth_dispatch_host_fn_tests.md")]
#[proc_macro]
pub fn generate_synth_dispatch_host_fn_tests(input: TokenStream) -> TokenStream {
    bridge::expand("generate_synth_dispatch_host_fn_tests", input)
}

#[doc = include_str!("../doc/generate_linear_memory_host_fn_tests.md")]
#[proc_macro]
pub fn generate_linear_memory_host_fn_tests(input: TokenStream) -> TokenStream {
    bridge::expand("generate_linear_memory_host_fn_tests", input)
}
