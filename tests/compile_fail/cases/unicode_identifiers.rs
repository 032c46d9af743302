// Names of letters new in Unicode 16.0 (U+10D4A, Garay) and 17.0 (U+10940,
// Sidetic), which the compiler takes as identifiers: the expansion carries
// them to the callback as names.
// expect: compiles
#![allow(uncommon_codepoints)]

hostgen::generate_call_macro_with_all_host_functions!("data/unicode_names.json");

macro_rules! functions {
    {
        mod $name:ident $export:literal {
            { $fexport:literal, , , fn $fname:ident($arg:ident: $ty:ident) -> $ret:ident }
        }
    } => {
        const fn $fname($arg: u32) -> u32 {
            $arg + 1
        }
    };
}

call_macro_with_all_host_functions!(functions);

const _: () = assert!(𐵊(1) == 2);
