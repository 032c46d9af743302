//! Procedural macros that generate a smart-contract host environment's
//! metadata constants, host-function enumeration, fuzzing expression types and
//! dispatch and linear-memory tests at compile time.
//!
//! The work is done by a C++ engine that the build script compiles into this
//! crate; this crate only hands the engine the macro's input tokens and turns
//! its answer back into the compiler's tokens (see `bridge`). What follows is
//! the users' documentation, kept with its examples (which run as doc tests)
//! in `doc/`.
#![doc = include_str!("../doc/crate.md")]

extern crate proc_macro;

mod bridge;
mod route_check;

use proc_macro::TokenStream;

/// Ids of the engine's macro table; the order is the table's.
#[derive(Clone, Copy)]
#[repr(u32)]
enum MacroId {
    EnvMetaConsts = 0,
    CallMacroWithAllHostFunctions = 1,
    SynthWasmExprType = 2,
    SynthDispatchHostFnTests = 3,
    LinearMemoryHostFnTests = 4,
}

#[doc = include_str!("../doc/generate_env_meta_consts.md")]
#[proc_macro]
pub fn generate_env_meta_consts(input: TokenStream) -> TokenStream {
    bridge::expand(MacroId::EnvMetaConsts as u32, input)
}

#[doc = include_str!("../doc/generate_call_macro_with_all_host_functions.md")]
#[proc_macro]
pub fn generate_call_macro_with_all_host_functions(input: TokenStream) -> TokenStream {
    bridge::expand(MacroId::CallMacroWithAllHostFunctions as u32, input)
}

#[doc = include_str!("../doc/generate_synth_wasm_expr_type.md")]
#[proc_macro]
pub fn generate_synth_wasm_expr_type(input: TokenStream) -> TokenStream {
    bridge::expand(MacroId::SynthWasmExprType as u32, input)
}

#[doc = include_str!("../doc/generate_synth_dispatch_host_fn_tests.md")]
#[proc_macro]
pub fn generate_synth_dispatch_host_fn_tests(input: TokenStream) -> TokenStream {
    bridge::expand(MacroId::SynthDispatchHostFnTests as u32, input)
}

#[doc = include_str!("../doc/generate_linear_memory_host_fn_tests.md")]
#[proc_macro]
pub fn generate_linear_memory_host_fn_tests(input: TokenStream) -> TokenStream {
    bridge::expand(MacroId::LinearMemoryHostFnTests as u32, input)
}

// Test hook (see route_check.rs): the expansion by text runs and tree by tree
// compared inside the compiler.
#[doc(hidden)]
#[proc_macro]
pub fn __route_check(input: TokenStream) -> TokenStream {
    route_check::run(input)
}
