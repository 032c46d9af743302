//! Compiles the C++ engine (every `.cpp` under the crate's `engine/`) with
//! the system C++ compiler into a static archive and links it into the
//! proc-macro crate.
//!
//! Environment: `CXX` (default `c++`, may carry arguments, e.g. `ccache g++`),
//! `CXXFLAGS` (appended after the crate's own flags, so they win), `AR`
//! (default `ar`). Sources compile in parallel, one thread per job that cargo
//! grants (`NUM_JOBS`, else one per core). An object is reused while its
//! dependency file shows that neither its source nor any header it includes
//! changed and the command line is the same.

use std::env;
use std::fs;
use std::path::{Path, PathBuf};
use std::process::Command;
use std::sync::atomic::{AtomicUsize, Ordering};
use std::sync::Mutex;
use std::thread;
use std::time::SystemTime;

const BASE_FLAGS: &[&str] = &["-std=c++20", "-O2", "-fPIC"];
const ARCHIVE: &str = "hostgen_engine";

fn main() {
    for var in ["CXX", "CXXFLAGS", "AR"] {
        println!("cargo:rerun-if-env-changed={var}");
    }
    println!("cargo:rerun-if-changed=build.rs");

    let manifest_dir =
        PathBuf::from(env::var_os("CARGO_MANIFEST_DIR").expect("CARGO_MANIFEST_DIR"));
    let src_dir = manifest_dir.join("engine");
    let src_dir = src_dir.canonicalize().unwrap_or_else(|e| {
        panic!(
            "the engine sources are expected in {}: {e}",
            src_dir.display()
        )
    });
    let out_dir = PathBuf::from(env::var_os("OUT_DIR").expect("OUT_DIR"));

    let mut files = Vec::new();
    collect_files(&src_dir, &mut files);
    files.sort();
    // The directory itself, so that an added or removed file reruns this script.
    println!("cargo:rerun-if-changed={}", src_dir.display());
    for f in &files {
        println!("cargo:rerun-if-changed={}", f.display());
    }
    let sources: Vec<&Path> = files
        .iter()
        .filter(|f| f.extension().is_some_and(|e| e == "cpp"))
        .map(PathBuf::as_path)
        .collect();
    if sources.is_empty() {
        panic!("no engine sources (*.cpp) under {}", src_dir.display());
    }

    let (cxx, cxx_args) = split_command(&env::var("CXX").unwrap_or_else(|_| "c++".into()));
    let user_flags: Vec<String> = env::var("CXXFLAGS")
        .unwrap_or_default()
        .split_whitespace()
        .map(str::to_owned)
        .collect();
    let mut flags: Vec<String> = cxx_args;
    flags.extend(BASE_FLAGS.iter().map(|s| s.to_string()));
    flags.extend(user_flags.iter().cloned());
    flags.push(format!("-I{}", src_dir.display()));

    let obj_dir = out_dir.join("obj");
    let jobs = env::var("NUM_JOBS")
        .ok()
        .and_then(|n| n.parse::<usize>().ok())
        .or_else(|| thread::available_parallelism().ok().map(|n| n.get()))
        .unwrap_or(1)
        .clamp(1, sources.len());

    let next = AtomicUsize::new(0);
    let failures = Mutex::new(Vec::<String>::new());
    let objects = Mutex::new(vec![PathBuf::new(); sources.len()]);
    thread::scope(|scope| {
        for _ in 0..jobs {
            scope.spawn(|| loop {
                let i = next.fetch_add(1, Ordering::Relaxed);
                let Some(source) = sources.get(i) else { break };
                let rel = source.strip_prefix(&src_dir).expect("source under engine/");
                let object = obj_dir.join(rel).with_extension("o");
                match compile(&cxx, &flags, source, &object) {
                    Ok(()) => objects.lock().unwrap()[i] = object,
                    Err(message) => failures.lock().unwrap().push(message),
                }
            });
        }
    });
    let failures = failures.into_inner().unwrap();
    if !failures.is_empty() {
        for f in &failures {
            eprintln!("{f}");
        }
        panic!(
            "{} engine source(s) failed to compile; see the compiler output above",
            failures.len()
        );
    }

    let archive = out_dir.join(format!("lib{ARCHIVE}.a"));
    // A fresh archive each time: no member of a deleted source may linger.
    let _ = fs::remove_file(&archive);
    let ar = env::var("AR").unwrap_or_else(|_| "ar".into());
    let (ar, ar_args) = split_command(&ar);
    let status = Command::new(&ar)
        .args(&ar_args)
        .arg("crs")
        .arg(&archive)
        .args(objects.into_inner().unwrap())
        .status()
        .unwrap_or_else(|e| panic!("cannot run the archiver `{ar}`: {e}"));
    if !status.success() {
        panic!("`{ar} crs {}` failed with {status}", archive.display());
    }

    println!("cargo:rustc-link-search=native={}", out_dir.display());
    println!("cargo:rustc-link-lib=static={ARCHIVE}");
    let uses_libcxx = flags.iter().any(|f| f == "-stdlib=libc++");
    println!(
        "cargo:rustc-link-lib=dylib={}",
        if uses_libcxx { "c++" } else { "stdc++" }
    );
}

/// Every source and header below `dir`, recursively.
fn collect_files(dir: &Path, out: &mut Vec<PathBuf>) {
    let entries =
        fs::read_dir(dir).unwrap_or_else(|e| panic!("cannot list {}: {e}", dir.display()));
    for entry in entries {
        let path = entry.expect("directory entry").path();
        if path.is_dir() {
            println!("cargo:rerun-if-changed={}", path.display());
            collect_files(&path, out);
        } else if path
            .extension()
            .and_then(|e| e.to_str())
            .is_some_and(|e| matches!(e, "cpp" | "h" | "hpp" | "inc"))
        {
            out.push(path);
        }
    }
}

/// Splits a command variable such as `ccache g++ -m64` into program and arguments.
fn split_command(value: &str) -> (String, Vec<String>) {
    let mut words = value.split_whitespace().map(str::to_owned);
    let program = words.next().unwrap_or_default();
    (program, words.collect())
}

/// Compiles one source unless its object is up to date.
fn compile(cxx: &str, flags: &[String], source: &Path, object: &Path) -> Result<(), String> {
    let depfile = object.with_extension("d");
    let stamp = object.with_extension("cmd");
    let command_line = format!("{cxx} {}", flags.join(" "));
    if is_up_to_date(object, &depfile, &stamp, &command_line) {
        return Ok(());
    }
    if let Some(parent) = object.parent() {
        fs::create_dir_all(parent)
            .map_err(|e| format!("cannot create {}: {e}", parent.display()))?;
    }
    let output = Command::new(cxx)
        .args(flags)
        .arg("-MMD")
        .arg("-MF")
        .arg(&depfile)
        .arg("-c")
        .arg(source)
        .arg("-o")
        .arg(object)
        .output()
        .map_err(|e| format!("cannot run the C++ compiler `{cxx}`: {e}"))?;
    if !output.status.success() {
        return Err(format!(
            "{cxx} failed on {} ({}):\n{}{}",
            source.display(),
            output.status,
            String::from_utf8_lossy(&output.stdout),
            String::from_utf8_lossy(&output.stderr)
        ));
    }
    fs::write(&stamp, &command_line).map_err(|e| format!("cannot write {}: {e}", stamp.display()))
}

/// True when `object` exists, was built with `command_line`, and is newer
/// than every file its dependency file lists.
fn is_up_to_date(object: &Path, depfile: &Path, stamp: &Path, command_line: &str) -> bool {
    let Some(built) = modified(object) else {
        return false;
    };
    if fs::read_to_string(stamp).ok().as_deref() != Some(command_line) {
        return false;
    }
    let Ok(deps) = fs::read_to_string(depfile) else {
        return false;
    };
    let deps = parse_depfile(&deps);
    !deps.is_empty()
        && deps
            .iter()
            .all(|d| modified(Path::new(d)).is_some_and(|t| t <= built))
}

fn modified(path: &Path) -> Option<SystemTime> {
    fs::metadata(path).and_then(|m| m.modified()).ok()
}

/// The prerequisites of a make-style dependency file (`obj.o: a.cpp b.h \`),
/// with `\ ` as an escaped space.
fn parse_depfile(text: &str) -> Vec<String> {
    let joined = text.replace("\\\r\n", " ").replace("\\\n", " ");
    let Some((_, rest)) = joined.split_once(": ") else {
        return Vec::new();
    };
    let mut deps = Vec::new();
    let mut current = String::new();
    let mut chars = rest.chars().peekable();
    while let Some(c) = chars.next() {
        match c {
            '\\' if chars.peek() == Some(&' ') => {
                current.push(' ');
                chars.next();
            }
            c if c.is_whitespace() => {
                if !current.is_empty() {
                    deps.push(std::mem::take(&mut current));
                }
            }
            c => current.push(c),
        }
    }
    if !current.is_empty() {
        deps.push(current);
    }
    deps
}
