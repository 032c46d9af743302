// Names are read as the compiler reads hostgen's own tokens, by edition
// 2021, whatever the edition of the package that calls the macro: `gen`,
// reserved from edition 2024 on, is a function name in every edition.
// editions: 2015 2018 2021 2024
// expect: compiles

hostgen::generate_call_macro_with_all_host_functions!("data/edition_names.json");

macro_rules! functions {
    {
        mod $name:ident $export:literal {
            { $fexport:literal, , , fn $fname:ident($arg:ident: $ty:ident) -> $ret:ident }
        }
    } => {
        pub const fn $fname($arg: u32) -> u32 {
            $arg + 1
        }
    };
}

call_macro_with_all_host_functions!(functions);

const _: () = assert!(r#gen(1) == 2);
