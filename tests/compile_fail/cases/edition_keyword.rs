// A name that is a keyword from edition 2018 on is refused through the
// macros in a package of every edition, 2015 too: the compiler reads the
// names the macros emit as edition 2021.
// editions: 2015 2018 2021 2024

hostgen::generate_call_macro_with_all_host_functions!("data/edition_keyword.json");

macro_rules! functions {
    {
        mod $name:ident $export:literal {
            { $fexport:literal, , , fn $fname:ident($arg:ident: $ty:ident) -> $ret:ident }
        }
    } => {
        pub fn $fname($arg: u32) {}
//             ^ error: expected identifier, found keyword `async`
    };
}

call_macro_with_all_host_functions!(functions);
