// Inputs of a file-driven macro that are not exactly one string literal.
// editions: 2015 2018 2021 2024

mod empty {
    hostgen::generate_call_macro_with_all_host_functions!();
//  ^ error: unexpected end of input, expected string literal
}

mod two_literals {
    hostgen::generate_synth_wasm_expr_type!("env.json" "other.json");
//                                                     ^ error: unexpected token
}

mod trailing_comma {
    hostgen::generate_synth_dispatch_host_fn_tests!("env.json",);
//                                                            ^ error: unexpected token
}

mod byte_string {
    hostgen::generate_linear_memory_host_fn_tests!(b"env.json");
//                                                 ^ error: expected string literal
}

mod identifier {
    hostgen::generate_call_macro_with_all_host_functions!(env);
//                                                        ^ error: expected string literal
}
