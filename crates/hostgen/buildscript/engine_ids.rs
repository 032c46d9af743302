//! The ids the plug-in passes to the engine, read from the engine's own
//! headers so that they are declared once: the macro table's `MacroId`
//! enumerators (`engine/macros.h`) and the lex hook's `kLexSourceHook`
//! (`engine/plugin_abi.h`). The build script writes them as Rust constants
//! that the crate includes.

/// The enumerators of `enum class NAME ... { a = 0, b = 1, };` in `header`,
/// in declaration order. Every enumerator must have an explicit value, as
/// the ids cross the C boundary by value.
pub fn enumerators(header: &str, name: &str) -> Result<Vec<(String, u32)>, String> {
    let header = without_comments(header);
    let start = find_word(&header, &format!("enum class {name}"))
        .ok_or_else(|| format!("no `enum class {name}`"))?;
    let rest = &header[start..];
    let open = rest
        .find('{')
        .ok_or_else(|| format!("`enum class {name}` has no body"))?;
    let close = rest[open..]
        .find('}')
        .ok_or_else(|| format!("`enum class {name}` is not closed"))?;
    let mut out: Vec<(String, u32)> = Vec::new();
    for entry in rest[open + 1..open + close].split(',') {
        let entry = entry.trim();
        if entry.is_empty() {
            continue;
        }
        let (ident, value) = entry
            .split_once('=')
            .ok_or_else(|| format!("enumerator `{entry}` of {name} has no explicit value"))?;
        let ident = ident.trim();
        if !is_identifier(ident) {
            return Err(format!("`{ident}` in {name} is not an identifier"));
        }
        let value = integer(value.trim())
            .ok_or_else(|| format!("the value of {name}::{ident} is not an integer"))?;
        if out.iter().any(|(other, _)| other == ident) {
            return Err(format!("{name}::{ident} is declared twice"));
        }
        out.push((ident.to_string(), value));
    }
    if out.is_empty() {
        return Err(format!("`enum class {name}` has no enumerators"));
    }
    Ok(out)
}

/// The value of `NAME = VALUE;` in `header` (a constant's initialiser).
pub fn constant(header: &str, name: &str) -> Result<u32, String> {
    let header = without_comments(header);
    let start = find_word(&header, name).ok_or_else(|| format!("no `{name}`"))?;
    let rest = header[start + name.len()..].trim_start();
    let rest = rest
        .strip_prefix('=')
        .ok_or_else(|| format!("`{name}` has no initialiser"))?;
    let end = rest
        .find(';')
        .ok_or_else(|| format!("`{name}` is not ended by `;`"))?;
    integer(rest[..end].trim()).ok_or_else(|| format!("the value of {name} is not an integer"))
}

/// The Rust the crate includes: one `u32` constant per macro (its name in
/// upper case), `by_name`, and the lex hook's id.
pub fn rust_source(macros: &[(String, u32)], lex_source_hook: u32) -> String {
    let mut out = String::from(
        "// Written by the build script from engine/macros.h and engine/plugin_abi.h.\n",
    );
    for (name, id) in macros {
        out += &format!("pub(crate) const {}: u32 = {id};\n", name.to_uppercase());
    }
    out += "/// The id of the engine's macro `name`.\n";
    out += "pub(crate) fn by_name(name: &str) -> Option<u32> {\n    match name {\n";
    for (name, _) in macros {
        out += &format!("        {name:?} => Some({}),\n", name.to_uppercase());
    }
    out += "        _ => None,\n    }\n}\n";
    out += "/// The engine's check hook that lexes a string literal's value as Rust source.\n";
    out += &format!("pub(crate) const LEX_SOURCE_HOOK: u32 = {lex_source_hook};\n");
    out
}

/// `text` with its `//` and `/* */` comments blanked out (string literals
/// are not looked at: the declarations read here hold none).
fn without_comments(text: &str) -> String {
    let mut out = String::with_capacity(text.len());
    let mut rest = text;
    while let Some(at) = rest.find('/') {
        out += &rest[..at];
        let tail = &rest[at..];
        if tail.starts_with("//") {
            let end = tail.find('\n').unwrap_or(tail.len());
            rest = &tail[end..];
        } else if tail.starts_with("/*") {
            let end = tail.find("*/").map_or(tail.len(), |e| e + 2);
            out.push(' ');
            rest = &tail[end..];
        } else {
            out.push('/');
            rest = &tail[1..];
        }
    }
    out + rest
}

/// Where `word` first stands on its own (not inside a longer identifier).
fn find_word(text: &str, word: &str) -> Option<usize> {
    let is_ident_byte = |b: u8| b == b'_' || b.is_ascii_alphanumeric();
    let bytes = text.as_bytes();
    let mut from = 0;
    while let Some(found) = text[from..].find(word) {
        let at = from + found;
        let end = at + word.len();
        let before_ok = at == 0 || !is_ident_byte(bytes[at - 1]);
        let after_ok = end == bytes.len() || !is_ident_byte(bytes[end]);
        if before_ok && after_ok {
            return Some(at);
        }
        from = at + 1;
    }
    None
}

fn is_identifier(text: &str) -> bool {
    let mut bytes = text.bytes();
    matches!(bytes.next(), Some(b) if b == b'_' || b.is_ascii_alphabetic())
        && bytes.all(|b| b == b'_' || b.is_ascii_alphanumeric())
}

/// A decimal or `0x` hexadecimal integer, with an optional `u`/`U` suffix.
fn integer(text: &str) -> Option<u32> {
    let text = text.strip_suffix(['u', 'U']).unwrap_or(text);
    match text.strip_prefix("0x").or_else(|| text.strip_prefix("0X")) {
        Some(hex) => u32::from_str_radix(hex, 16).ok(),
        None if text.bytes().all(|b| b.is_ascii_digit()) => text.parse().ok(),
        None => None,
    }
}

#[cfg(test)]
mod tests {
    use super::*;

    const HEADER: &str = "
        // enum class Macro { stale = 9 } in a comment is not the declaration.
        enum class MacroIdentity : int { wrong = 7 };
        enum class Macro : std::uint32_t {
          first = 0,  // the first
          /* the second */ second = 0x1,
          third = 2u,
        };
        inline constexpr std::uint32_t kHookId = 0x100;  // = 5;
        inline constexpr std::uint32_t kHook = 3;
    ";

    #[test]
    fn reads_enumerators_and_constants() {
        let want = [("first", 0), ("second", 1), ("third", 2)];
        let got = enumerators(HEADER, "Macro").unwrap();
        let got: Vec<(&str, u32)> = got.iter().map(|(n, v)| (n.as_str(), *v)).collect();
        assert_eq!(got, want);
        assert_eq!(constant(HEADER, "kHookId"), Ok(256));
        assert_eq!(constant(HEADER, "kHook"), Ok(3));
    }

    #[test]
    fn refuses_what_it_cannot_read_exactly() {
        let cases = [
            ("", "no `enum class Macro`"),
            ("enum class Macro : int;", "`enum class Macro` has no body"),
            (
                "enum class Macro { a = 0,",
                "`enum class Macro` is not closed",
            ),
            (
                "enum class Macro {};",
                "`enum class Macro` has no enumerators",
            ),
            (
                "enum class Macro { a = 0, b };",
                "enumerator `b` of Macro has no explicit value",
            ),
            (
                "enum class Macro { a = 0, b = a + 1 };",
                "the value of Macro::b is not an integer",
            ),
            (
                "enum class Macro { 1a = 0 };",
                "`1a` in Macro is not an identifier",
            ),
            (
                "enum class Macro { a = 0, a = 1 };",
                "Macro::a is declared twice",
            ),
        ];
        for (header, message) in cases {
            assert_eq!(
                enumerators(header, "Macro"),
                Err(message.to_string()),
                "{header}"
            );
        }
        assert_eq!(constant("", "kHook"), Err("no `kHook`".to_string()));
        assert_eq!(
            constant("kHook = one;", "kHook"),
            Err("the value of kHook is not an integer".to_string())
        );
    }

    #[test]
    fn the_engine_headers_read_as_the_table_in_id_order() {
        // The engine indexes its table by id, so the ids are 0, 1, ... in
        // declaration order, and the hook's id is none of them.
        let macros = enumerators(include_str!("../engine/macros.h"), "MacroId").unwrap();
        for (index, (name, id)) in macros.iter().enumerate() {
            assert_eq!(*id as usize, index, "{name}");
        }
        let hook = constant(include_str!("../engine/plugin_abi.h"), "kLexSourceHook").unwrap();
        assert!(hook as usize >= macros.len());
    }
}
