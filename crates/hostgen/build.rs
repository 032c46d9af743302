//! Compiles the C++ engine (every `.cpp` under the crate's `engine/`) into a
//! static archive and links it, with the C++ runtime, into the proc-macro
//! crate. Nothing outside the crate's own directory is read.
//!
//! The compiler comes from the `cc` crate's conventions: `CXX`, `CXXFLAGS`,
//! `AR` and `CXXSTDLIB`, each also as `<VAR>_<target>`,
//! `<VAR>_<target_with_underscores>` and `HOST_<VAR>` (more specific wins),
//! and `CRATE_CC_NO_DEFAULTS`. The engine is optimised (`-O2`, or the
//! profile's level when higher, or `s`/`z`) even in a debug build of the
//! plug-in; `DEBUG` adds debug information. The user's `CXXFLAGS` come last
//! and so win over the engine's flags.
//!
//! The sources compile as unity chunks (see `buildscript/unity.rs`), one per
//! job cargo allows, in parallel within cargo's job limit (its jobserver). A
//! chunk's object is reused while its sources and the engine headers they
//! include are older than it and its command line is unchanged. When a
//! compile fails, a probe compiles one small C++20 file: a missing compiler,
//! or one that cannot compile C++20 with these flags, is one message saying
//! what to install or set.
//!
//! The ids the crate passes to the engine are read from the engine's headers
//! into `$OUT_DIR/engine_ids.rs` (see `buildscript/engine_ids.rs`).

#[path = "buildscript/engine_ids.rs"]
mod engine_ids;
#[path = "buildscript/flags.rs"]
mod flags;
#[path = "buildscript/includes.rs"]
mod includes;
#[path = "buildscript/jobserver.rs"]
mod jobserver;
#[path = "buildscript/parallel.rs"]
mod parallel;
#[path = "buildscript/probe.rs"]
mod probe;
#[path = "buildscript/probe_report.rs"]
mod probe_report;
#[path = "buildscript/toolchain.rs"]
mod toolchain;
#[path = "buildscript/unity.rs"]
mod unity;

use std::env;
use std::fs;
use std::path::{Path, PathBuf};
use std::process::Command;
use std::sync::Mutex;
use std::time::SystemTime;

use includes::IncludeScanner;
use toolchain::Toolchain;

const ARCHIVE: &str = "hostgen_engine";

fn main() {
    // SAFETY: first thing in main, before any file is opened.
    let jobs = unsafe { parallel::Jobs::from_env() };

    let manifest_dir =
        PathBuf::from(env::var_os("CARGO_MANIFEST_DIR").expect("CARGO_MANIFEST_DIR"));
    let engine_dir = manifest_dir.join("engine");
    let out_dir = PathBuf::from(env::var_os("OUT_DIR").expect("OUT_DIR"));
    let target = env::var("TARGET").expect("TARGET");
    let host = env::var("HOST").expect("HOST");

    let mut files = Vec::new();
    let mut dirs = Vec::new();
    collect_files(&engine_dir, &mut files, &mut dirs).unwrap_or_else(|e| {
        fail(&format!(
            "error: cannot list the engine sources in {}: {e}",
            engine_dir.display()
        ))
    });
    files.sort();
    let sources: Vec<&Path> = files
        .iter()
        .filter(|f| f.extension().is_some_and(|e| e == "cpp"))
        .map(PathBuf::as_path)
        .collect();
    if sources.is_empty() {
        fail(&format!(
            "error: no engine sources (*.cpp) under {}",
            engine_dir.display()
        ));
    }

    let toolchain = Toolchain::from_env(&engine_dir).unwrap_or_else(|e| fail(&e));
    write_engine_ids(&engine_dir, &out_dir);

    // The chunks: their sources, generated files and objects.
    let sizes: Vec<u64> = sources
        .iter()
        .map(|s| fs::metadata(s).map_or(1, |m| m.len().max(1)))
        .collect();
    let count = unity::chunk_count(jobs.limit(), sources.len());
    let runs = unity::plan(&sizes, count);
    let unity_dir = out_dir.join("unity");
    if let Err(e) = fs::create_dir_all(&unity_dir) {
        fail(&format!(
            "error: cannot create {}: {e}",
            unity_dir.display()
        ));
    }
    let chunks: Vec<(PathBuf, PathBuf)> = runs
        .iter()
        .enumerate()
        .map(|(k, run)| {
            let name = format!("chunk-{}-of-{}", k + 1, runs.len());
            let file = unity_dir.join(format!("{name}.cpp"));
            let paths: Vec<String> = sources[run.clone()]
                .iter()
                .map(|s| include_path(s))
                .collect();
            write_if_changed(&file, &unity::chunk_source(&paths));
            (file, unity_dir.join(toolchain.object_name(&name)))
        })
        .collect();

    let command_line = toolchain.command_line();
    let mut scanner = IncludeScanner::new(&engine_dir);
    let mut stale: Vec<usize> = (0..chunks.len())
        .filter(|&k| {
            let mut deps: Vec<PathBuf> = sources[runs[k].clone()]
                .iter()
                .flat_map(|s| scanner.dependencies(s))
                .collect();
            deps.push(chunks[k].0.clone());
            !is_up_to_date(&chunks[k].1, &deps, &command_line)
        })
        .collect();
    // The largest first, so that the last to finish is a small one.
    stale.sort_by_key(|&k| std::cmp::Reverse(sizes[runs[k].clone()].iter().sum::<u64>()));

    let failures = Mutex::new(Vec::<String>::new());
    jobs.run(stale.len(), |i| {
        let (source, object) = &chunks[stale[i]];
        if let Err(message) = compile(&toolchain, source, object, &command_line) {
            failures.lock().unwrap().push(message);
        }
    });
    let failures = failures.into_inner().unwrap();
    if !failures.is_empty() {
        // A compiler that is missing or cannot compile C++20 says so once,
        // without every chunk's errors.
        if let Some(message) = probe::check(&toolchain, &out_dir) {
            fail(&message);
        }
        fail(&format!(
            "{}\nerror: {} engine chunk(s) failed to compile; see the compiler output above",
            failures.join("\n"),
            failures.len()
        ));
    }

    let archive = out_dir.join(flags::archive_file_name(ARCHIVE, &target));
    // A fresh archive each time: no member of an earlier chunking may linger.
    let _ = fs::remove_file(&archive);
    let mut ar = toolchain.archive_command(&archive);
    ar.args(chunks.iter().map(|(_, object)| object));
    match ar.output() {
        Ok(out) if out.status.success() => {}
        Ok(out) => fail(&format!(
            "error: creating {} failed ({}): {:?}\n{}{}",
            archive.display(),
            out.status,
            ar,
            String::from_utf8_lossy(&out.stdout),
            String::from_utf8_lossy(&out.stderr)
        )),
        Err(e) => fail(&format!(
            "error: cannot run the archiver {:?}: {e}\nhelp: set AR (or AR_<target>) to it",
            ar.get_program()
        )),
    }

    println!("cargo:rustc-link-search=native={}", out_dir.display());
    println!("cargo:rustc-link-lib=static={ARCHIVE}");
    if let Some(stdlib) = toolchain.cxx_stdlib() {
        link_cxx_runtime(&toolchain, &stdlib);
    }
    // Printed only after success, so that a failed build's report is its
    // message alone (a failed build script reruns anyway). Directories too,
    // so that an added or removed file reruns the script.
    println!("cargo:rerun-if-changed=build.rs");
    println!("cargo:rerun-if-changed=buildscript");
    for var in toolchain::watched_variables(&target, &host) {
        println!("cargo:rerun-if-env-changed={var}");
    }
    for path in dirs.iter().chain(&files) {
        println!("cargo:rerun-if-changed={}", path.display());
    }
}

/// A source's path as a chunk includes it: absolute, with `/` separators,
/// which every supported compiler accepts in an `#include`.
fn include_path(source: &Path) -> String {
    source.to_string_lossy().replace('\\', "/")
}

/// Writes `text` to `path` unless it already holds it, so that an unchanged
/// chunk keeps its time and its object stays up to date.
fn write_if_changed(path: &Path, text: &str) {
    if fs::read_to_string(path).ok().as_deref() != Some(text) {
        if let Err(e) = fs::write(path, text) {
            fail(&format!("error: cannot write {}: {e}", path.display()));
        }
    }
}

/// Links the C++ runtime. GNU's libstdc++ goes in statically when the
/// compiler has its archive: the compiler process then loads no
/// libstdc++.so (and runs none of its start-up code) for the plug-in, which
/// is most of the plug-in's load time. Any other runtime, and libstdc++
/// without its archive, is linked as a shared library.
fn link_cxx_runtime(toolchain: &Toolchain, stdlib: &str) {
    if stdlib == "stdc++" {
        let printed = Command::new(toolchain.program_name())
            .args(toolchain.flags())
            .arg("-print-file-name=libstdc++.a")
            .output();
        if let Ok(out) = printed {
            let path = PathBuf::from(String::from_utf8_lossy(&out.stdout).trim());
            // Without the archive the compiler prints the bare name back.
            if out.status.success() && path.is_absolute() && path.is_file() {
                if let Some(dir) = path.parent() {
                    println!("cargo:rustc-link-search=native={}", dir.display());
                    println!("cargo:rustc-link-lib=static:-bundle={stdlib}");
                    return;
                }
            }
        }
    }
    println!("cargo:rustc-link-lib=dylib={stdlib}");
}

/// Writes the engine's macro ids and the lex hook's id as Rust constants.
fn write_engine_ids(engine_dir: &Path, out_dir: &Path) {
    let read = |name: &str| {
        let path = engine_dir.join(name);
        fs::read_to_string(&path)
            .unwrap_or_else(|e| fail(&format!("error: cannot read {}: {e}", path.display())))
    };
    let macros = engine_ids::enumerators(&read("macros.h"), "MacroId").unwrap_or_else(|e| {
        fail(&format!(
            "error: reading the macro ids of engine/macros.h: {e}"
        ))
    });
    let hook = engine_ids::constant(&read("plugin_abi.h"), "kLexSourceHook").unwrap_or_else(|e| {
        fail(&format!(
            "error: reading the lex hook's id of engine/plugin_abi.h: {e}"
        ))
    });
    let path = out_dir.join("engine_ids.rs");
    let source = engine_ids::rust_source(&macros, hook);
    // Rewritten only when it changes, so that the crate is not rebuilt for it.
    if fs::read_to_string(&path).ok().as_deref() != Some(source.as_str()) {
        if let Err(e) = fs::write(&path, source) {
            fail(&format!("error: cannot write {}: {e}", path.display()));
        }
    }
}

/// Prints `message` once and ends the build script.
fn fail(message: &str) -> ! {
    eprintln!("{message}");
    std::process::exit(1);
}

/// Every source and header below `dir`, recursively, and the directories.
fn collect_files(
    dir: &Path,
    files: &mut Vec<PathBuf>,
    dirs: &mut Vec<PathBuf>,
) -> std::io::Result<()> {
    dirs.push(dir.to_path_buf());
    for entry in fs::read_dir(dir)? {
        let path = entry?.path();
        if path.is_dir() {
            collect_files(&path, files, dirs)?;
        } else if path
            .extension()
            .and_then(|e| e.to_str())
            .is_some_and(|e| matches!(e, "cpp" | "h" | "hpp" | "inc"))
        {
            files.push(path);
        }
    }
    Ok(())
}

/// Compiles one chunk and records the command line it was built with.
fn compile(
    toolchain: &Toolchain,
    source: &Path,
    object: &Path,
    command_line: &str,
) -> Result<(), String> {
    let stamp = object.with_extension("cmd");
    let _ = fs::remove_file(&stamp);
    let output = toolchain
        .compile_command(source, object)
        .output()
        .map_err(|e| {
            format!(
                "error: cannot run the C++ compiler `{}`: {e}",
                toolchain.program_name()
            )
        })?;
    if !output.status.success() {
        return Err(format!(
            "error: compiling {} failed ({}):\n{}{}",
            source.display(),
            output.status,
            String::from_utf8_lossy(&output.stdout),
            String::from_utf8_lossy(&output.stderr)
        ));
    }
    fs::write(&stamp, command_line)
        .map_err(|e| format!("error: cannot write {}: {e}", stamp.display()))
}

/// True when `object` exists, was built with `command_line`, and is not older
/// than any of its dependencies.
fn is_up_to_date(object: &Path, dependencies: &[PathBuf], command_line: &str) -> bool {
    let Some(built) = modified(object) else {
        return false;
    };
    fs::read_to_string(object.with_extension("cmd"))
        .ok()
        .as_deref()
        == Some(command_line)
        && dependencies
            .iter()
            .all(|d| modified(d).is_some_and(|t| t <= built))
}

fn modified(path: &Path) -> Option<SystemTime> {
    fs::metadata(path).and_then(|m| m.modified()).ok()
}
