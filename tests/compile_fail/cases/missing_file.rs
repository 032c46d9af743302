// A description that does not exist, named directly and through macro_rules!
// fragments; the error names the file as written and points at the literal
// where it was written.
// editions: 2015 2018 2021 2024

mod direct {
    hostgen::generate_call_macro_with_all_host_functions!("missing.json");
//                                                        ^ error: error reading file 'missing.json': No such file or directory (os error 2)
}

mod raw_string {
    hostgen::generate_synth_wasm_expr_type!(r#"missing-raw.json"#);
//                                          ^ error: error reading file 'missing-raw.json': No such file or directory (os error 2)
}

macro_rules! forward_literal {
    ($path:literal) => {
        hostgen::generate_call_macro_with_all_host_functions!($path);
    };
}

macro_rules! forward_expr {
    ($path:expr) => {
        hostgen::generate_call_macro_with_all_host_functions!($path);
    };
}

mod via_literal_fragment {
    forward_literal!("missing-literal.json");
//                   ^ error: error reading file 'missing-literal.json': No such file or directory (os error 2)
}

mod via_expr_fragment {
    forward_expr!("missing-expr.json");
//                ^ error: error reading file 'missing-expr.json': No such file or directory (os error 2)
}
