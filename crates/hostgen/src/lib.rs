//! Procedural macros that generate a smart-contract host environment's
//! metadata constants, host-function enumeration, fuzzing expression types and
//! dispatch and linear-memory tests at compile time.
//!
//! The work is done by a C++ engine that the build script compiles into this
//! crate; this crate only hands the engine the macro's input tokens and turns
//! its answer back into the compiler's tokens (see `bridge`).
//!
//! ```ignore
//! hostgen::generate_env_meta_consts!(ledger_protocol_version: 21, pre_release_version: 0,);
//! hostgen::generate_call_macro_with_all_host_functions!("env.json");
//! ```
//!
//! The four file-driven macros take one string literal, the path of the
//! host-interface description (relative paths are resolved against the
//! invoking package's directory). Malformed input and unreadable or invalid
//! descriptions become compile errors at the literal; violated assertions make
//! the macro call panic with the engine's message.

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

/// `generate_env_meta_consts!(ledger_protocol_version: 21, pre_release_version: 0,)`
/// emits `pub const INTERFACE_VERSION: u64` (protocol version in the upper 32
/// bits, pre-release number in the lower) and `pub const XDR: [u8; 12]`, the
/// XDR encoding of the matching environment-metadata entry.
#[proc_macro]
pub fn generate_env_meta_consts(input: TokenStream) -> TokenStream {
    bridge::expand(MacroId::EnvMetaConsts as u32, input)
}

/// `generate_call_macro_with_all_host_functions!("env.json")` emits the macro
/// `call_macro_with_all_host_functions`, which invokes a named macro with
/// every host module and function of the description.
#[proc_macro]
pub fn generate_call_macro_with_all_host_functions(input: TokenStream) -> TokenStream {
    bridge::expand(MacroId::CallMacroWithAllHostFunctions as u32, input)
}

/// `generate_synth_wasm_expr_type!("env.json")` emits one expression enum per
/// value type of the description, with the code that emits an expression into
/// a WebAssembly function.
#[proc_macro]
pub fn generate_synth_wasm_expr_type(input: TokenStream) -> TokenStream {
    bridge::expand(MacroId::SynthWasmExprType as u32, input)
}

/// `generate_synth_dispatch_host_fn_tests!("env.json")` emits a module builder
/// per host function and the wrong-argument-type and invalid-object-handle
/// dispatch tests.
#[proc_macro]
pub fn generate_synth_dispatch_host_fn_tests(input: TokenStream) -> TokenStream {
    bridge::expand(MacroId::SynthDispatchHostFnTests as u32, input)
}

/// `generate_linear_memory_host_fn_tests!("env.json")` emits the preloaded
/// linear-memory module builders and the linear-memory test families.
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
