/// Doc line with "quotes".
#[derive(Debug)]
pub fn f<'a>(x: &'a [u8; 4usize], y: r#type) -> Result<(), E> {
    let s = "a\x41\u{1F600}\n\
             continued";
    let r = r##"raw "# string"##;
    let b = b"\x00\xff"; let c = c"cstr"; let br = br#"x"#;
    let n = 0x15u32 + 1_000 - 0o17 * 0b1010_1010i64 / 1.5e3f64;
    let ch = '\''; let by = b'\\';
    /* nested /* block */ comment */
    x.iter().map(|v| *v as u64).sum::<u64>() >>= 2; a != b && c || !d ..= e :: f => g
}
