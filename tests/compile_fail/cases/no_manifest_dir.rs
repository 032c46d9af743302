// unset-env: CARGO_MANIFEST_DIR
// A relative description path with no package directory to resolve it
// against: the macro call fails.

mod relative {
    hostgen::generate_call_macro_with_all_host_functions!("env.json");
//  ^ panic: CARGO_MANIFEST_DIR environment variable is required to be set: environment variable not found
}
