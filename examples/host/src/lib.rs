//! A reference host environment over the example description
//! (`examples/env.json`): every hostgen macro expanded as a host uses it, and
//! a stand-in for every item the expansions expect of the crate. Start a host
//! from a copy and replace each stand-in with the environment's real item;
//! `cargo test` runs every generated dispatch and linear-memory test against
//! the stand-ins, which check what a real host checks.
//!
//! The attributes on the expanding modules are the ones that keep
//! `cargo clippy --all-targets -- -D warnings` and `missing_docs` clean: the
//! expansions' tokens are fixed, so their lints are allowed where they
//! expand.
#![warn(missing_docs)]

#[allow(missing_docs)]
mod meta {
    hostgen::generate_env_meta_consts!(ledger_protocol_version: 21, pre_release_version: 0,);
}
pub use meta::{INTERFACE_VERSION, XDR};

/// `call_macro_with_all_host_functions!`: every module and function of the
/// description, handed to a callback macro.
pub mod enumeration {
    hostgen::generate_call_macro_with_all_host_functions!("../env.json");
}

pub mod expr_types;
// The expression types name these through the crate root.
pub use expr_types::{Emit, FuncEmitter, Operand};

/// One `Expr<Type>` enum per value type of the description, random trees of
/// host calls for fuzzing.
#[allow(missing_docs)]
pub mod exprs {
    hostgen::generate_synth_wasm_expr_type!("../env.json");
}

// Stand-ins for every value type: a description's tests use some of them.
#[cfg(test)]
#[allow(dead_code)]
mod dispatch;

#[cfg(test)]
#[allow(clippy::reversed_empty_ranges, clippy::manual_range_contains, clippy::double_comparisons)]
mod dispatch_tests {
    use crate::dispatch::stand_ins::*;

    /// What the tests do with the host before calling: nothing here.
    macro_rules! observe_host {
        ($host:expr) => {
            $host
        };
    }

    hostgen::generate_synth_dispatch_host_fn_tests!("../env.json");
}

#[cfg(test)]
#[allow(dead_code)]
mod linear_memory;

#[cfg(test)]
mod linear_memory_tests {
    use crate::linear_memory::stand_ins::*;

    /// What the tests do with the host before calling: nothing here.
    macro_rules! observe_host {
        ($host:expr) => {
            $host
        };
    }

    hostgen::generate_linear_memory_host_fn_tests!("../env.json");
}
