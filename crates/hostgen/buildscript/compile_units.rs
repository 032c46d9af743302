//! Compiling C++ sources into a static archive the way the build scripts
//! share: sources grouped into units (the engine's unity chunks, or one
//! source each), compiled in parallel within cargo's job limit, each unit's
//! object reused while its sources and the headers they include are older
//! than it and its command line is unchanged; the C++ runtime linked after.

use std::fs;
use std::path::{Path, PathBuf};
use std::process::Command;
use std::sync::Mutex;
use std::time::SystemTime;

use crate::flags;
use crate::includes::IncludeScanner;
use crate::parallel::Jobs;
use crate::probe;
use crate::toolchain::Toolchain;
use crate::unity;

/// Sources compiled as one object: through a generated chunk that includes
/// them all, or, for a unit of one source named by its path, directly.
pub struct Unit {
    name: String,
    sources: Vec<PathBuf>,
    chunk: bool,
}

/// The engine's sources as unity chunks, one per allowed job, balanced by
/// each source's measured compile cost (compile_costs.txt, for the sources
/// below `engine_root`) or, for a source not measured, an estimate from its
/// size.
pub fn chunks(sources: &[&Path], engine_root: &Path, jobs: usize) -> Vec<Unit> {
    let mut described = Vec::with_capacity(sources.len());
    for s in sources {
        let below = match s.strip_prefix(engine_root) {
            Ok(rel) => forward_slashes(rel),
            Err(_) => String::new(),
        };
        described.push((below, file_size(s)));
    }
    let weights = unity::weights(include_str!("compile_costs.txt"), &described);
    let planned = unity::plan(&weights, unity::chunk_count(jobs, sources.len()));
    let count = planned.len();
    let mut units = Vec::with_capacity(count);
    for (k, members) in planned.iter().enumerate() {
        let mut paths = Vec::with_capacity(members.len());
        for &i in members {
            paths.push(sources[i].to_path_buf());
        }
        units.push(Unit {
            name: format!("chunk-{}-of-{count}", k + 1),
            sources: paths,
            chunk: true,
        });
    }
    units
}

/// One unit per source, named `prefix` and its path below `root`. (The
/// command's build script compiles its own sources so; the plug-in's uses
/// chunks alone.)
#[allow(dead_code)]
pub fn one_each(prefix: &str, root: &Path, sources: &[&Path]) -> Vec<Unit> {
    let mut units = Vec::with_capacity(sources.len());
    for s in sources {
        let rel = s.strip_prefix(root).unwrap_or(s);
        let stem = rel.with_extension("");
        let stem = stem.to_string_lossy().replace(['/', '\\'], "__");
        units.push(Unit {
            name: format!("{prefix}{stem}"),
            sources: vec![s.to_path_buf()],
            chunk: false,
        });
    }
    units
}

/// Compiles the units that are out of date under `out_dir/obj` and archives
/// every unit's object as `archive` (a static library name), linked into
/// the crate. Ends the build script with one message on any failure.
pub fn build_archive(
    jobs: &Jobs,
    toolchain: &Toolchain,
    scanner: &mut IncludeScanner,
    units: &[Unit],
    out_dir: &Path,
    archive: &str,
    target: &str,
) {
    let obj_dir = out_dir.join("obj");
    if let Err(e) = fs::create_dir_all(&obj_dir) {
        fail(&format!("error: cannot create {}: {e}", obj_dir.display()));
    }
    // (what the compiler reads, the object) per unit.
    let mut work: Vec<(PathBuf, PathBuf)> = Vec::with_capacity(units.len());
    for u in units {
        let object = obj_dir.join(toolchain.object_name(&u.name));
        if !u.chunk {
            work.push((u.sources[0].clone(), object));
            continue;
        }
        let file = obj_dir.join(format!("{}.cpp", u.name));
        let mut paths = Vec::with_capacity(u.sources.len());
        for s in &u.sources {
            paths.push(forward_slashes(s));
        }
        write_if_changed(&file, &unity::chunk_source(&paths));
        work.push((file, object));
    }

    let command_line = toolchain.command_line();
    let mut stale = Vec::new();
    let mut stale_sizes = Vec::new();
    for (k, unit) in units.iter().enumerate() {
        let (source, object) = &work[k];
        let mut deps = vec![source.clone()];
        let mut size = 0;
        for s in &unit.sources {
            deps.append(&mut scanner.dependencies(s));
            size += file_size(s);
        }
        if !is_up_to_date(object, &deps, &command_line) {
            stale.push(k);
            stale_sizes.push(size);
        }
    }
    // The largest first, so that the last to finish is a small one.
    let order = unity::heaviest_first(&stale_sizes);

    let failures = Mutex::new(Vec::<String>::new());
    jobs.run(order.len(), |i| {
        let (source, object) = &work[stale[order[i]]];
        if let Err(message) = compile(toolchain, source, object, &command_line) {
            failures.lock().unwrap().push(message);
        }
    });
    let failures = failures.into_inner().unwrap();
    if !failures.is_empty() {
        // A compiler that is missing or cannot compile C++20 says so once,
        // without every unit's errors.
        if let Some(message) = probe::check(toolchain, out_dir) {
            fail(&message);
        }
        let mut report = String::new();
        for message in &failures {
            report.push_str(message);
            report.push('\n');
        }
        fail(&format!(
            "{report}error: {} C++ unit(s) failed to compile; see the compiler output above",
            failures.len()
        ));
    }

    let path = out_dir.join(flags::archive_file_name(archive, target));
    // A fresh archive each time: no member of an earlier build may linger.
    let _ = fs::remove_file(&path);
    let mut ar = toolchain.archive_command(&path);
    for (_, object) in &work {
        ar.arg(object);
    }
    match ar.output() {
        Ok(out) if out.status.success() => {}
        Ok(out) => fail(&format!(
            "error: creating {} failed ({}): {:?}\n{}{}",
            path.display(),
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
    println!("cargo:rustc-link-lib=static={archive}");
}

/// Every source (`.cpp`) and header below `dir`, recursively, and the
/// directories, sorted; ends the build script when `dir` has no source.
pub fn collect(dir: &Path, what: &str) -> (Vec<PathBuf>, Vec<PathBuf>) {
    let mut files = Vec::new();
    let mut dirs = Vec::new();
    collect_files(dir, &mut files, &mut dirs).unwrap_or_else(|e| {
        fail(&format!(
            "error: cannot list the {what} sources in {}: {e}",
            dir.display()
        ))
    });
    if !files.iter().any(|f| is_source(f)) {
        fail(&format!(
            "error: no {what} sources (*.cpp) under {}",
            dir.display()
        ));
    }
    (files, dirs)
}

pub fn is_source(path: &Path) -> bool {
    path.extension() == Some("cpp".as_ref())
}

fn file_size(path: &Path) -> u64 {
    fs::metadata(path).map_or(0, |m| m.len())
}

/// Links the C++ runtime, if the target has one to link (see
/// `flags::cxx_stdlib`).
pub fn link_cxx_runtime(toolchain: &Toolchain) {
    if let Some(stdlib) = toolchain.cxx_stdlib() {
        link_runtime(toolchain, &stdlib);
    }
}

/// A path with `/` separators: as the cost table names a source, and as a
/// chunk includes one (absolute), which every supported compiler accepts in
/// an `#include`.
fn forward_slashes(path: &Path) -> String {
    path.to_string_lossy().replace("\\", "/")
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
fn link_runtime(toolchain: &Toolchain, stdlib: &str) {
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

/// Prints `message` once and ends the build script.
pub fn fail(message: &str) -> ! {
    eprintln!("{message}");
    std::process::exit(1);
}

/// Every source and header below `dir`, recursively, kept sorted, and the
/// directories.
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
            continue;
        }
        let extension = path.extension().and_then(|e| e.to_str());
        if matches!(extension, Some("cpp" | "h" | "hpp" | "inc")) {
            if let Err(at) = files.binary_search(&path) {
                files.insert(at, path);
            }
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
    let recorded = fs::read_to_string(object.with_extension("cmd")).ok();
    if recorded.as_deref() != Some(command_line) {
        return false;
    }
    for d in dependencies {
        match modified(d) {
            Some(t) if t <= built => {}
            _ => return false,
        }
    }
    true
}

fn modified(path: &Path) -> Option<SystemTime> {
    fs::metadata(path).and_then(|m| m.modified()).ok()
}
