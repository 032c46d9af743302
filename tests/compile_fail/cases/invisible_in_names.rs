// A name holding characters that show as nothing or join their neighbour
// (a combining accent, a soft hyphen, a zero-width no-break space, a line
// separator): the panic message writes each as an escape, as Rust's `{:?}`
// does, so the name on screen is not the look-alike "ab".

mod invisible {
    hostgen::generate_call_macro_with_all_host_functions!("data/invisible_name.json");
//  ^ panic: `"\u{301}a\u{ad}b\u{feff}\u{2028}"` is not a valid identifier (module name at data/invisible_name.json:4:15)
}
