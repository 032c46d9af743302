// A name in the description that makes no identifier: the macro call fails
// ("proc macro panicked") with the identifier's message, then the member that
// holds the text and where its value starts in the description.

mod enumeration {
    hostgen::generate_call_macro_with_all_host_functions!("data/bad_name.json");
//  ^ panic: `"get-ledger-sequence"` is not a valid identifier (function name at data/bad_name.json:3:29)
}

mod dispatch {
    hostgen::generate_synth_dispatch_host_fn_tests!("data/bad_name.json");
//  ^ panic: `"wasm_module_calling_get-ledger-sequence"` is not a valid identifier (function name at data/bad_name.json:3:29)
}
