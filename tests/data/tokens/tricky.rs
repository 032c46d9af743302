//! Crate docs with "quotes" and a #hash.
#![allow(dead_code)]

/// Outer doc with "#quote"## inside.
/** block doc */
/*! inner block doc */
/* plain /* nested */ comment */
//// not a doc comment
/***/ /**/

use std::collections::{BTreeMap, BTreeSet};

#[derive(Clone, Debug)]
pub enum ExprBool<'a> {
    existing_or_sub_expr(u8, Box<ExprBool<'a>>),
    Bool_const(bool),
    r#match(&'a str),
}

macro_rules! call { ($m:ident) => { $m!{} }; }

fn literals() {
    let a = "plain \"escaped\" \\ \n \t \0 \x41 \u{1F600} \u{10_FFFF}";
    let b = r"raw \n";
    let c = r#"raw with "quote""#;
    let d = r###"hashes "## inside"###;
    let e = b"bytes \x00\xff";
    let f = br#"raw bytes"#;
    let g = c"c string";
    let h = cr"raw c string";
    let i = 'x'; let j = '\''; let k = '\u{7FFF}'; let l = b'a'; let m = b'\\';
    let n = 0x15u32 + 0o17 + 0b1010_1010 + 1_000_000usize + 21u32 + 0xFF_u8;
    let o = 1.5e10f64 + 2.0 + 3e-5 + 1.; let p = x.0.1; let q = 1..2; let r = 1..=5;
    let s = "line \
             continuation";
    let t = 'static_lifetime_not_char;
    let u = ::core::compile_error!{"x"};
    let v = a <<= b >>= c != d && e || f -> g => h :: i ... j ..= k;
    let w = "non-ascii: héllo wörld ✓";
    let x = éa + ñ;
}
