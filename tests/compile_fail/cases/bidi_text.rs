// Docs and a module export holding bidirectional-control characters. The
// string literals of the expansion write them as escapes, so the compiler's
// deny-by-default lint on such characters in literals stays quiet, and the
// values arrive unchanged.
// expect: compiles

hostgen::generate_call_macro_with_all_host_functions!("data/bidi.json");

macro_rules! texts {
    {
        mod $name:ident $export:literal {
            #[doc = $docs:literal]
            { $fexport:literal, , , fn $fname:ident($arg:ident: $ty:ident) -> $ret:ident }
        }
    } => {
        const MODULE_EXPORT: &str = $export;
        const DOCS: &str = $docs;
    };
}

call_macro_with_all_host_functions!(texts);

const fn same(a: &str, b: &str) -> bool {
    let (a, b) = (a.as_bytes(), b.as_bytes());
    if a.len() != b.len() {
        return false;
    }
    let mut i = 0;
    while i < a.len() {
        if a[i] != b[i] {
            return false;
        }
        i += 1;
    }
    true
}

const _: () = assert!(same(MODULE_EXPORT, "\u{202a}x\u{2069}"));
const _: () = assert!(same(
    DOCS,
    "Reads \u{202e}right to left\u{202c}, then \u{2066}isolated\u{2069} and \u{202b}\u{202d}\u{2067}\u{2068}."
));
