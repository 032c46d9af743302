//! The crossing into the engine: encodes the compiler's tokens in the wire
//! format of `engine/plugin_abi.h`, calls the engine's one C function, and
//! rebuilds the compiler's tokens from its answer.
//!
//! Spans cannot cross as values, so the encoder keeps them in a table and
//! sends index + 1; id 0 is the call site. The engine only copies ids, so
//! every span in the output maps back to a real span of the input.
//!
//! The answer comes as text runs: Rust source of call-site tokens,
//! which the compiler's own lexer turns into tokens in one
//! `TokenStream::from_str` each. Only tokens at a span of the input (the
//! compile errors) and the groups holding them are rebuilt one by one.

use std::path::Path;

use proc_macro::{Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};

/// Deepest group nesting the engine accepts (its `kMaxWireDepth`).
const MAX_DEPTH: usize = 256;

const TAG_IDENT: u8 = 0;
const TAG_RAW_IDENT: u8 = 1;
const TAG_PUNCT_ALONE: u8 = 2;
const TAG_PUNCT_JOINT: u8 = 3;
const TAG_LITERAL: u8 = 4;
const TAG_GROUP_PARENTHESIS: u8 = 5;
const TAG_GROUP_BRACE: u8 = 6;
const TAG_GROUP_BRACKET: u8 = 7;
const TAG_GROUP_NONE: u8 = 8;
const TAG_TEXT: u8 = 9;

const STATUS_OK: u8 = 0;
const STATUS_PANIC: u8 = 1;

extern "C" {
    fn hostgen_plugin_expand(
        name: *const u8,
        name_len: usize,
        input: *const u8,
        input_len: usize,
        result: *mut *mut u8,
    ) -> usize;
    fn hostgen_plugin_free(result: *mut u8, len: usize);
}

/// Runs the engine's macro `name` on `input`. An engine panic becomes a
/// panic here with exactly its message, which the compiler reports as a
/// failed macro call.
pub(crate) fn expand(name: &str, input: TokenStream) -> TokenStream {
    let mut encoder = Encoder::default();
    encoder.stream(input, 0);
    let result = call_engine(name, &encoder.bytes);

    let mut decoder = Decoder {
        bytes: result.bytes(),
        pos: 0,
        spans: &encoder.spans,
    };
    match decoder.u8() {
        STATUS_OK => {
            let mut output = decoder.stream();
            let files = decoder.u32();
            for _ in 0..files {
                let path = decoder.text();
                output.extend(track_file(&path));
            }
            decoder.finish();
            output
        }
        STATUS_PANIC => {
            let message = decoder.text();
            decoder.finish();
            panic!("{}", message)
        }
        other => malformed(&format!("unknown status {other}")),
    }
}

/// The engine's result buffer, read in place and handed back to the engine
/// when dropped.
struct EngineResult {
    ptr: *mut u8,
    len: usize,
}

impl EngineResult {
    fn bytes(&self) -> &[u8] {
        // SAFETY: the engine stored a buffer of `len` bytes in `ptr` (never
        // null here), valid until `hostgen_plugin_free`, which only drop calls.
        unsafe { std::slice::from_raw_parts(self.ptr, self.len) }
    }
}

impl Drop for EngineResult {
    fn drop(&mut self) {
        // SAFETY: `ptr` and `len` are the engine's result, freed only here.
        unsafe { hostgen_plugin_free(self.ptr, self.len) }
    }
}

/// Calls the engine; its result stays in the engine's buffer.
fn call_engine(name: &str, input: &[u8]) -> EngineResult {
    let mut result: *mut u8 = std::ptr::null_mut();
    // SAFETY: `name` and `input` are valid for their lengths for the whole
    // call; the engine stores either null or a buffer of the returned length
    // in `result`.
    let len = unsafe {
        hostgen_plugin_expand(
            name.as_ptr(),
            name.len(),
            input.as_ptr(),
            input.len(),
            &mut result,
        )
    };
    if result.is_null() {
        panic!("the hostgen engine could not allocate its result");
    }
    EngineResult { ptr: result, len }
}

/// `include_bytes!("<path>")` makes the compiler record the description as
/// an input of the invoking package, so that editing it rebuilds the
/// package. It sits in a function that nothing calls, inside an unnamed
/// constant of type `()`: the compiler reads the file once while it expands,
/// but neither the constant's value nor any code it emits holds the bytes,
/// so the crate's metadata and objects carry no copy of the description (a
/// constant holding the bytes, or their length, stores one or two).
fn track_file(path: &str) -> TokenStream {
    let path = Path::new(path);
    let absolute = if path.is_absolute() {
        path.to_path_buf()
    } else {
        // include_bytes! resolves relative paths against the invoking file,
        // the engine against the process; make the engine's meaning explicit.
        match std::env::current_dir() {
            Ok(dir) => dir.join(path),
            Err(_) => return TokenStream::new(),
        }
    };
    let Some(absolute) = absolute.to_str() else {
        return TokenStream::new();
    };
    let text = format!(
        "const _: () = {{ fn _track() {{ let _ = ::core::include_bytes!({}); }} }};",
        Literal::string(absolute)
    );
    text.parse().expect("the tracking item is valid Rust")
}

fn malformed(what: &str) -> ! {
    panic!("internal error in the hostgen plug-in: malformed engine output: {what}")
}

#[derive(Default)]
struct Encoder {
    bytes: Vec<u8>,
    spans: Vec<Span>,
}

impl Encoder {
    fn u32(&mut self, v: u32) {
        self.bytes.extend_from_slice(&v.to_le_bytes());
    }

    fn span(&mut self, span: Span) -> u32 {
        self.spans.push(span);
        u32::try_from(self.spans.len()).expect("fewer than 2^32 input tokens")
    }

    fn text(&mut self, text: &str) {
        self.u32(u32::try_from(text.len()).expect("token text under 4 GiB"));
        self.bytes.extend_from_slice(text.as_bytes());
    }

    fn head(&mut self, tag: u8, span: Span) {
        self.bytes.push(tag);
        let id = self.span(span);
        self.u32(id);
    }

    /// A stream: its tree count, patched in once known, then its trees.
    fn stream(&mut self, stream: TokenStream, depth: usize) {
        let at = self.bytes.len();
        self.u32(0);
        let count = self.trees(stream, depth);
        self.bytes[at..at + 4].copy_from_slice(&count.to_le_bytes());
    }

    /// Encodes the trees of `stream`, looking through None-delimited groups
    /// (what a `macro_rules!` macro wraps around an `$x:expr` it forwards),
    /// and returns how many trees it wrote.
    fn trees(&mut self, stream: TokenStream, depth: usize) -> u32 {
        let mut count = 0u32;
        for tree in stream {
            match tree {
                TokenTree::Group(g) if g.delimiter() == Delimiter::None => {
                    count += self.trees(g.stream(), deeper(depth));
                    continue;
                }
                TokenTree::Group(g) => {
                    let tag = match g.delimiter() {
                        Delimiter::Parenthesis => TAG_GROUP_PARENTHESIS,
                        Delimiter::Brace => TAG_GROUP_BRACE,
                        Delimiter::Bracket => TAG_GROUP_BRACKET,
                        Delimiter::None => unreachable!("looked through above"),
                    };
                    self.head(tag, g.span());
                    self.stream(g.stream(), deeper(depth));
                }
                TokenTree::Ident(ident) => {
                    let text = ident.to_string();
                    match text.strip_prefix("r#") {
                        Some(raw) => {
                            self.head(TAG_RAW_IDENT, ident.span());
                            self.text(raw);
                        }
                        None => {
                            self.head(TAG_IDENT, ident.span());
                            self.text(&text);
                        }
                    }
                }
                TokenTree::Punct(p) => {
                    let tag = match p.spacing() {
                        Spacing::Alone => TAG_PUNCT_ALONE,
                        Spacing::Joint => TAG_PUNCT_JOINT,
                    };
                    self.head(tag, p.span());
                    let ch = p.as_char();
                    self.bytes
                        .push(u8::try_from(ch).expect("punctuation is ASCII"));
                }
                TokenTree::Literal(lit) => {
                    self.head(TAG_LITERAL, lit.span());
                    self.text(&lit.to_string());
                }
            }
            count += 1;
        }
        count
    }
}

fn deeper(depth: usize) -> usize {
    if depth + 1 > MAX_DEPTH {
        panic!("hostgen: the macro input nests groups deeper than {MAX_DEPTH} levels");
    }
    depth + 1
}

struct Decoder<'a> {
    bytes: &'a [u8],
    pos: usize,
    spans: &'a [Span],
}

impl Decoder<'_> {
    fn take(&mut self, n: usize) -> &[u8] {
        if self.bytes.len() - self.pos < n {
            malformed(&format!("truncated at byte {}", self.pos));
        }
        let s = &self.bytes[self.pos..self.pos + n];
        self.pos += n;
        s
    }

    fn u8(&mut self) -> u8 {
        self.take(1)[0]
    }

    fn u32(&mut self) -> u32 {
        let b = self.take(4);
        u32::from_le_bytes([b[0], b[1], b[2], b[3]])
    }

    fn str(&mut self) -> &str {
        let len = self.u32() as usize;
        let at = self.pos;
        match std::str::from_utf8(self.take(len)) {
            Ok(s) => s,
            Err(_) => malformed(&format!("invalid UTF-8 at byte {at}")),
        }
    }

    fn text(&mut self) -> String {
        self.str().to_owned()
    }

    /// Span id 0, and any id the input did not hand out, is the call site.
    ///
    /// The engine copies an input span only into a compile error. The error
    /// shows at that span's place, but its tokens resolve as the macro's
    /// own: with the input's hygiene, `::core` would name a module of the
    /// crate root in an edition-2015 package and the message would be lost.
    fn span(&mut self) -> Span {
        match self.u32() {
            0 => Span::call_site(),
            id => match self.spans.get(id as usize - 1) {
                Some(&at) => Span::call_site().located_at(at),
                None => Span::call_site(),
            },
        }
    }

    fn finish(&self) {
        if self.pos != self.bytes.len() {
            malformed(&format!("trailing bytes at byte {}", self.pos));
        }
    }

    /// A stream: text runs become tokens through the compiler's lexer, the
    /// trees between them one by one.
    fn stream(&mut self) -> TokenStream {
        let count = self.u32();
        let mut out = TokenStream::new();
        let mut trees = Vec::new();
        for _ in 0..count {
            let tag = self.u8();
            let span = self.span();
            let tree = match tag {
                TAG_TEXT => {
                    let at = self.pos;
                    let run: TokenStream = self.str().parse().unwrap_or_else(|_| {
                        malformed(&format!("text run at byte {at} does not lex"))
                    });
                    if count == 1 {
                        return run;
                    }
                    out.extend(trees.drain(..));
                    out.extend(std::iter::once(run));
                    continue;
                }
                TAG_IDENT | TAG_RAW_IDENT => {
                    let text = self.text();
                    TokenTree::Ident(if tag == TAG_RAW_IDENT {
                        Ident::new_raw(&text, span)
                    } else {
                        Ident::new(&text, span)
                    })
                }
                TAG_PUNCT_ALONE | TAG_PUNCT_JOINT => {
                    let spacing = if tag == TAG_PUNCT_JOINT {
                        Spacing::Joint
                    } else {
                        Spacing::Alone
                    };
                    let mut p = Punct::new(char::from(self.u8()), spacing);
                    p.set_span(span);
                    TokenTree::Punct(p)
                }
                TAG_LITERAL => {
                    let text = self.text();
                    let mut lit: Literal = text
                        .parse()
                        .unwrap_or_else(|_| malformed(&format!("invalid literal `{text}`")));
                    lit.set_span(span);
                    TokenTree::Literal(lit)
                }
                TAG_GROUP_PARENTHESIS | TAG_GROUP_BRACE | TAG_GROUP_BRACKET | TAG_GROUP_NONE => {
                    let delimiter = match tag {
                        TAG_GROUP_PARENTHESIS => Delimiter::Parenthesis,
                        TAG_GROUP_BRACE => Delimiter::Brace,
                        TAG_GROUP_BRACKET => Delimiter::Bracket,
                        _ => Delimiter::None,
                    };
                    let mut g = Group::new(delimiter, self.stream());
                    g.set_span(span);
                    TokenTree::Group(g)
                }
                other => malformed(&format!("unknown tag {other}")),
            };
            trees.push(tree);
        }
        if out.is_empty() {
            return trees.into_iter().collect();
        }
        out.extend(trees);
        out
    }
}
