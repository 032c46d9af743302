// Sequences whose tokens join or split when printed without care.
fn spacing<'a, 'b: 'a, T: 'static + ?Sized>(x: &'a &'b T, y: &'_ [u8]) -> impl Fn(&'a u8) -> u8 + 'a {
    let t = (1, (2, 3)); let a = t.1.0 + t.0 .max(1) + 1.0 .max(2.0) as u8;
    let r = 1..2; let s = ..=3; let u = 1. ..2.; let v = -1i8 - -2 - - -3;
    let w = a<<=b>>=c; let z = a&&b||c|d&e^!f; let _ = x as *const _ as *mut _ as &&mut u8;
    let _ = |a: u8, b| -> u8 { a }; let _ = || {}; let _ = a || b; let _ = |_| ||0;
    let _ = r#match!{}; let _ = r#loop; let _ = #[cfg(x)] 1; let _ = x # y; let _ = a "b" c 'd';
    let _ = 'l: loop { break 'l 1 }; let _ = b'\'' == b'"'; let _ = '\\' as u8 / 2 /3;
    let _ = 0x1.max(1) + 0b1u8.max(1) + 1e3 + 2E-4f32 + 1_f64 + 0.5e+3; let _ = $x;
    let _ = br##"a"#b"## == b"\x00" ; let _ = "\u{202E}" ; let _ = ::a::<b<c>>::d::<>(); let _ = a-> b=> c<- d;
}
