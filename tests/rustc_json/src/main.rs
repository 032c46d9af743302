//! Reads diagnostics in rustc's JSON shape from stdin, one object a line,
//! with the `Diagnostic` type cargo-based tools use, and prints what such a
//! tool would take from each: level, code, primary place, children and
//! suggestions. Fails (exit 1) on a line that does not deserialise or whose
//! parts disagree: a span whose line and character columns do not select
//! its bytes, a suggestion without its applicability.

use cargo_metadata::diagnostic::{Diagnostic, DiagnosticSpan};
use std::io::BufRead;
use std::path::{Path, PathBuf};

/// The bytes of the span's file between byte_start and byte_end, and the
/// same part of its quoted line taken by character columns: they must be
/// one text.
fn spanned_text(span: &DiagnosticSpan, dir: &Path) -> Result<String, String> {
    let source = std::fs::read(dir.join(&span.file_name))
        .map_err(|e| format!("{}: {}", span.file_name, e))?;
    let bytes = source
        .get(span.byte_start as usize..span.byte_end as usize)
        .ok_or_else(|| {
            format!(
                "bytes {}..{} outside the file",
                span.byte_start, span.byte_end
            )
        })?;
    let by_bytes = String::from_utf8_lossy(bytes).into_owned();
    if span.line_start == span.line_end {
        let line = span
            .text
            .first()
            .ok_or("a span of one line quotes no line")?;
        if (line.highlight_start, line.highlight_end) != (span.column_start, span.column_end) {
            return Err("the highlight is not the span's columns".into());
        }
        let by_chars: String = line
            .text
            .chars()
            .skip(span.column_start - 1)
            .take(span.column_end - span.column_start)
            .collect();
        if by_chars != by_bytes {
            return Err(format!(
                "columns select {:?}, bytes {:?}",
                by_chars, by_bytes
            ));
        }
        // The line's number agrees with the bytes before the span.
        let newlines = source[..span.byte_start as usize]
            .iter()
            .filter(|&&b| b == b'\n')
            .count();
        if newlines + 1 != span.line_start {
            return Err(format!(
                "line {} for a span after {} line breaks",
                span.line_start, newlines
            ));
        }
    }
    Ok(by_bytes)
}

/// One line per diagnostic: level, code, the primary span's place, the
/// number of children and of suggestions; run.sh makes the same line from
/// the JSON with a plain JSON parser, so the two readings must agree.
fn describe(d: &Diagnostic, dir: &Path, out: &mut String) -> Result<(), String> {
    let code = d.code.as_ref().map(|c| c.code.as_str()).unwrap_or("-");
    let level = format!("{:?}", d.level).to_lowercase();
    let mut place = String::from("nowhere");
    for span in &d.spans {
        spanned_text(span, dir)?;
        if span.is_primary {
            place = format!(
                "{}:{}:{}-{}:{}",
                span.file_name, span.line_start, span.column_start, span.line_end, span.column_end
            );
        }
    }
    let mut suggestions = 0;
    for child in &d.children {
        if !child.children.is_empty() {
            return Err("a child has children".into());
        }
        for span in &child.spans {
            spanned_text(span, dir)?;
            if span.suggested_replacement.is_some() {
                if span.suggestion_applicability.is_none() {
                    return Err("a suggestion without its applicability".into());
                }
                suggestions += 1;
            }
        }
    }
    if d.rendered
        .as_deref()
        .map_or(true, |r| !r.starts_with(&level))
    {
        return Err("rendered text missing or not starting with the level".into());
    }
    out.push_str(&format!(
        "{} {} {} children={} suggestions={}\n",
        level,
        code,
        place,
        d.children.len(),
        suggestions
    ));
    Ok(())
}

fn main() {
    let dir = PathBuf::from(
        std::env::args()
            .nth(1)
            .expect("usage: reader DIR < diagnostics"),
    );
    let mut out = String::new();
    for (n, line) in std::io::stdin().lock().lines().enumerate() {
        let line = line.expect("stdin");
        let d: Diagnostic = match serde_json::from_str(&line) {
            Ok(d) => d,
            Err(e) => {
                eprintln!("line {}: not a rustc diagnostic: {}\n{}", n + 1, e, line);
                std::process::exit(1);
            }
        };
        if let Err(e) = describe(&d, &dir, &mut out) {
            eprintln!("line {}: {}\n{}", n + 1, e, line);
            std::process::exit(1);
        }
    }
    print!("{}", out);
}
