//! The engine files an object depends on, found by following the sources'
//! `#include "…"` lines, so that an object is rebuilt only when its source or
//! a header it includes changed, with any compiler (MSVC writes no make-style
//! dependency files).

use std::fs;
use std::path::{Path, PathBuf};

/// Follows quoted includes below the include roots, remembering each file's
/// direct includes (a few hundred files at most, so a list serves).
pub struct IncludeScanner {
    roots: Vec<PathBuf>,
    direct: Vec<(PathBuf, Vec<PathBuf>)>,
}

impl IncludeScanner {
    pub fn new(roots: &[&Path]) -> IncludeScanner {
        IncludeScanner {
            roots: roots.iter().map(|r| r.to_path_buf()).collect(),
            direct: Vec::new(),
        }
    }

    /// `source` and every file it includes with `#include "…"`, directly or
    /// not, sorted. A quoted include resolves against the including file's
    /// directory, then against each root in turn; one that resolves to no file is
    /// left out. Angle-bracket includes (standard library, operating system)
    /// are not followed. Every include is followed whatever `#if` surrounds
    /// it, which at worst rebuilds an object needlessly.
    pub fn dependencies(&mut self, source: &Path) -> Vec<PathBuf> {
        // Every file found, kept sorted; those whose includes are still to
        // be read.
        let mut seen = vec![source.to_path_buf()];
        let mut pending = vec![source.to_path_buf()];
        while let Some(file) = pending.pop() {
            for dep in self.direct_includes(&file) {
                if let Err(at) = seen.binary_search(&dep) {
                    seen.insert(at, dep.clone());
                    pending.push(dep);
                }
            }
        }
        seen
    }

    fn direct_includes(&mut self, file: &Path) -> Vec<PathBuf> {
        // Compared as spelled, which is cheap; another spelling of a known
        // file only reads it again.
        for (known, includes) in &self.direct {
            if known.as_os_str() == file.as_os_str() {
                return includes.clone();
            }
        }
        let text = fs::read_to_string(file).unwrap_or_default();
        let dir = file.parent().unwrap_or(Path::new(""));
        let mut found = Vec::new();
        for line in text.lines() {
            let Some(name) = quoted_include(line) else {
                continue;
            };
            let beside = dir.join(name);
            if beside.is_file() {
                found.push(beside);
                continue;
            }
            for root in &self.roots {
                let below = root.join(name);
                if below.is_file() {
                    found.push(below);
                    break;
                }
            }
        }
        self.direct.push((file.to_path_buf(), found.clone()));
        found
    }
}

/// The name in a line `#include "name"` (spaces allowed around `#`).
fn quoted_include(line: &str) -> Option<&str> {
    let rest = line.trim_start().strip_prefix('#')?.trim_start();
    let rest = rest.strip_prefix("include")?.trim_start();
    let rest = rest.strip_prefix('"')?;
    rest.split_once('"').map(|(name, _)| name)
}

#[cfg(test)]
mod tests {
    use super::*;

    #[test]
    fn quoted_include_lines() {
        let cases = [
            ("#include \"tokens/token.h\"", Some("tokens/token.h")),
            ("  #  include \"a.h\" // why", Some("a.h")),
            ("#include <vector>", None),
            ("// #include \"commented.h\"", None),
            ("#define include \"x.h\"", None),
            ("#include \"unterminated", None),
        ];
        for (line, want) in cases {
            assert_eq!(quoted_include(line), want, "{line:?}");
        }
    }

    #[test]
    fn follows_includes_transitively_from_both_bases() {
        let root = std::env::temp_dir().join(format!("hostgen-includes-{}", std::process::id()));
        let _ = fs::remove_dir_all(&root);
        fs::create_dir_all(root.join("json")).unwrap();
        let write = |name: &str, text: &str| fs::write(root.join(name), text).unwrap();
        // json/reader.cpp includes its sibling by a relative name and a root
        // header by its root-relative name; that header includes another,
        // which includes the first again (a cycle ends the walk).
        write(
            "json/reader.cpp",
            "#include \"reader.h\"\n#include <string>\n",
        );
        write(
            "json/reader.h",
            "#pragma once\n#include \"error.h\"\n#include \"missing.h\"\n",
        );
        write("error.h", "#include \"span.h\"\n");
        write("span.h", "#include \"error.h\"\n");
        write("unrelated.h", "");

        let mut scanner = IncludeScanner::new(&[&root]);
        let deps = scanner.dependencies(&root.join("json/reader.cpp"));
        let names: Vec<_> = deps
            .iter()
            .map(|p| {
                p.strip_prefix(&root)
                    .unwrap()
                    .to_string_lossy()
                    .replace('\\', "/")
            })
            .collect();
        assert_eq!(
            names,
            ["error.h", "json/reader.cpp", "json/reader.h", "span.h"]
        );
        fs::remove_dir_all(&root).unwrap();
    }
}
