//! `expansion!("file.rs")` reads the file (relative to the invoking
//! package) and returns its text as tokens through `TokenStream::from_str`:
//! what any macro must at least spend to hand over that output.

use proc_macro::{TokenStream, TokenTree};

#[proc_macro]
pub fn expansion(input: TokenStream) -> TokenStream {
    let path = match input.into_iter().next() {
        Some(TokenTree::Literal(lit)) => lit.to_string(),
        _ => panic!("expected the path of the expansion text"),
    };
    let path = path.trim_matches('"');
    let dir = std::env::var("CARGO_MANIFEST_DIR").expect("CARGO_MANIFEST_DIR");
    let text = std::fs::read_to_string(std::path::Path::new(&dir).join(path))
        .unwrap_or_else(|e| panic!("cannot read {path}: {e}"));
    text.parse().expect("the expansion text lexes")
}

/// A derive that adds nothing: stands in for a derive that the expansions of
/// the benchmark's packages name, which only need to expand.
#[proc_macro_derive(Arbitrary)]
pub fn arbitrary(_: TokenStream) -> TokenStream {
    TokenStream::new()
}
