//! A test hook for the two ways the engine's answer can cross: as text runs
//! that the compiler lexes, or tree by tree. Both must give the same tokens.
//!
//! `__route_check!(generate_synth_wasm_expr_type "env.json")` expands the
//! named macro both ways; `__route_check!(source "file.rs")` has the engine
//! lex the Rust source file (relative to the package) and hand its tokens
//! back both ways. Any difference in kind, text, spacing, delimiter or span
//! fails the macro call; otherwise it expands to the number of token trees
//! compared, as a `usize` literal.

use std::path::Path;

use proc_macro::{Literal, TokenStream, TokenTree};

use crate::bridge::{expand_with, OPTION_TOKEN_ROUTE};
use crate::engine_ids;

pub(crate) fn run(input: TokenStream) -> TokenStream {
    let mut input = input.into_iter();
    let name = match input.next() {
        Some(TokenTree::Ident(name)) => name.to_string(),
        _ => panic!("route check: expected a macro name or `source`"),
    };
    let rest: TokenStream = input.collect();
    let (id, rest) = match name.as_str() {
        "source" => (engine_ids::LEX_SOURCE_HOOK, source_literal(rest)),
        _ => match engine_ids::by_name(&name) {
            Some(id) => (id, rest),
            None => panic!("route check: no macro `{name}`"),
        },
    };
    let text = expand_with(id, 0, rest.clone());
    let tokens = expand_with(id, OPTION_TOKEN_ROUTE, rest);
    let compared = match compare(text.clone(), tokens.clone(), &mut String::new()) {
        Ok(n) => n,
        Err(difference) => panic!("route check of {name}: {difference}"),
    };
    // The compiler prints tokens by which of them touched in the source;
    // the text route must leave it nothing to tell them apart by.
    if text.to_string() != tokens.to_string() {
        panic!("route check of {name}: the two routes print differently");
    }
    TokenTree::Literal(Literal::usize_suffixed(compared)).into()
}

/// The file named by the one string literal of `input`, as a string literal.
fn source_literal(input: TokenStream) -> TokenStream {
    let path = match input.into_iter().next() {
        Some(TokenTree::Literal(lit)) => lit.to_string(),
        _ => panic!("route check: expected the path of a Rust source file"),
    };
    let path = path.trim_matches('"');
    let dir = std::env::var("CARGO_MANIFEST_DIR").unwrap_or_default();
    let file = Path::new(&dir).join(path);
    let text = std::fs::read_to_string(&file)
        .unwrap_or_else(|e| panic!("route check: cannot read {}: {e}", file.display()));
    TokenTree::Literal(Literal::string(&text)).into()
}

/// Compares two streams tree by tree; gives the number of trees compared or
/// where they first differ (`where` is the path of group indices so far).
fn compare(a: TokenStream, b: TokenStream, at: &mut String) -> Result<usize, String> {
    let a: Vec<TokenTree> = a.into_iter().collect();
    let b: Vec<TokenTree> = b.into_iter().collect();
    let mut count = 0;
    for (i, pair) in a.iter().zip(b.iter()).enumerate() {
        let same = match pair {
            (TokenTree::Ident(x), TokenTree::Ident(y)) => x.to_string() == y.to_string(),
            (TokenTree::Punct(x), TokenTree::Punct(y)) => {
                x.as_char() == y.as_char() && x.spacing() == y.spacing()
            }
            (TokenTree::Literal(x), TokenTree::Literal(y)) => x.to_string() == y.to_string(),
            (TokenTree::Group(x), TokenTree::Group(y)) => x.delimiter() == y.delimiter(),
            _ => false,
        };
        let (sa, sb) = (pair.0.span(), pair.1.span());
        if !same || format!("{sa:?}") != format!("{sb:?}") {
            return Err(format!(
                "tree {at}{i} differs: `{}` ({sa:?}) by text, `{}` ({sb:?}) by tokens",
                pair.0, pair.1
            ));
        }
        count += 1;
        if let (TokenTree::Group(x), TokenTree::Group(y)) = pair {
            let len = at.len();
            at.push_str(&format!("{i}."));
            count += compare(x.stream(), y.stream(), at)?;
            at.truncate(len);
        }
    }
    if a.len() != b.len() {
        return Err(format!(
            "the stream at {at} has {} trees by text, {} by tokens",
            a.len(),
            b.len()
        ));
    }
    Ok(count)
}
