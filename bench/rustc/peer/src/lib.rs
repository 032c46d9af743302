//! `generate_call_macro_with_all_host_functions!("env.json")` written the
//! usual Rust way: `syn` for the literal, serde_json into structs, the same
//! checks of every positional export name, `quote!` for the output. It must
//! expand to exactly the tokens hostgen's macro gives (the benchmark checks).

use std::collections::HashMap;
use std::path::Path;

use proc_macro::TokenStream;
use proc_macro2::{Literal, Span};
use quote::{format_ident, quote};
use serde_derive::Deserialize;

#[derive(Deserialize)]
struct Root {
    modules: Vec<Module>,
}

#[derive(Deserialize)]
struct Module {
    name: String,
    export: String,
    functions: Vec<Function>,
}

#[derive(Deserialize)]
struct Function {
    export: String,
    name: String,
    args: Vec<Arg>,
    r#return: String,
    #[serde(default)]
    docs: Option<String>,
    #[serde(default)]
    min_supported_protocol: Option<u32>,
    #[serde(default)]
    max_supported_protocol: Option<u32>,
}

#[derive(Deserialize)]
struct Arg {
    name: String,
    r#type: String,
}

const ALPHABET: &[u8] = b"_0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
const MAX_FUNCTIONS: usize = 63 + 63 * 63;

fn expected_export(i: usize) -> String {
    let n = ALPHABET.len();
    if i < n {
        (ALPHABET[i] as char).to_string()
    } else {
        let j = i - n;
        format!("{}{}", ALPHABET[j / n] as char, ALPHABET[j % n] as char)
    }
}

fn error(span: Span, message: String) -> TokenStream {
    syn::Error::new(span, message).to_compile_error().into()
}

#[proc_macro]
pub fn generate_call_macro_with_all_host_functions(input: TokenStream) -> TokenStream {
    let lit = syn::parse_macro_input!(input as syn::LitStr);
    let file = lit.value();
    let dir = std::env::var("CARGO_MANIFEST_DIR").expect("CARGO_MANIFEST_DIR");
    let path = Path::new(&dir).join(&file);
    let text = match std::fs::read_to_string(&path) {
        Ok(text) => text,
        Err(e) => return error(lit.span(), format!("error reading file '{file}': {e}")),
    };
    let root: Root = match serde_json::from_str(&text) {
        Ok(root) => root,
        Err(e) => return error(lit.span(), format!("error parsing file '{file}': {e}")),
    };

    let mut exports: HashMap<String, String> = HashMap::new();
    for m in &root.modules {
        if m.functions.len() > MAX_FUNCTIONS {
            return error(
                lit.span(),
                format!(
                    "too many functions in module '{}' in '{file}': have {}, limit is {MAX_FUNCTIONS}",
                    m.name,
                    m.functions.len()
                ),
            );
        }
        for (i, f) in m.functions.iter().enumerate() {
            let path_name = format!("{}.{}", m.name, f.name);
            let expected = expected_export(i);
            if f.export != expected {
                return error(
                    lit.span(),
                    format!(
                        "unexpected host function export-name in '{file}': {path_name} uses '{}' but expected '{expected}'",
                        f.export
                    ),
                );
            }
            let full = format!("{}.{}", m.export, f.export);
            if let Some(earlier) = exports.get(&full) {
                return error(
                    lit.span(),
                    format!(
                        "duplicate host function export-name in '{file}': '{full}' used by both '{path_name}' and '{earlier}'"
                    ),
                );
            }
            exports.insert(full, path_name);
        }
    }

    let modules = root.modules.iter().map(|m| {
        let name = format_ident!("{}", m.name);
        let export = &m.export;
        let functions = m.functions.iter().map(|f| {
            let doc = f
                .docs
                .as_deref()
                .filter(|d| !d.is_empty())
                .map(|d| quote!(#[doc = #d]));
            let export = &f.export;
            let min = f.min_supported_protocol.map(Literal::u32_suffixed);
            let max = f.max_supported_protocol.map(Literal::u32_suffixed);
            let name = format_ident!("{}", f.name);
            let args = f.args.iter().map(|a| {
                let name = format_ident!("{}", a.name);
                let ty = format_ident!("{}", a.r#type);
                quote!(#name: #ty)
            });
            let ret = format_ident!("{}", f.r#return);
            quote! {
                #doc
                { #export, #min, #max, fn #name(#(#args),*) -> #ret }
            }
        });
        quote! { mod #name #export { #(#functions)* } }
    });

    quote! {
        #[doc(hidden)]
        #[macro_export]
        macro_rules! _call_macro_with_all_host_functions {
            { $macro_to_call_back:ident } => {
                $macro_to_call_back!{ #(#modules)* }
            };
        }
        pub use _call_macro_with_all_host_functions as call_macro_with_all_host_functions;
    }
    .into()
}
