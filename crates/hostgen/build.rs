//! Compiles the C++ engine (every `.cpp` under the crate's `engine/`) into a
//! static archive and links it, with the C++ runtime, into the proc-macro
//! crate. Nothing outside the crate's own directory is read.
//!
//! The compiler follows the `cc` crate's conventions (`cc` itself chooses on
//! Windows, `buildscript/cxx_conventions.rs` the same elsewhere): `CXX`,
//! `CXXFLAGS`, `AR` and `CXXSTDLIB`, each also as `<VAR>_<target>`,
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

#[path = "buildscript/compile_units.rs"]
mod compile_units;
#[cfg(not(windows))]
#[path = "buildscript/cxx_conventions.rs"]
mod cxx_conventions;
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
#[cfg(not(windows))]
#[path = "buildscript/process_environment.rs"]
mod process_environment;
#[path = "buildscript/toolchain.rs"]
mod toolchain;
#[path = "buildscript/unity.rs"]
mod unity;

use std::env;
use std::path::{Path, PathBuf};

use compile_units::fail;
use includes::IncludeScanner;
use toolchain::Toolchain;

fn main() {
    // SAFETY: first thing in main, before any file is opened.
    let jobs = unsafe { parallel::Jobs::from_env() };

    let manifest_dir =
        PathBuf::from(env::var_os("CARGO_MANIFEST_DIR").expect("CARGO_MANIFEST_DIR"));
    let engine_dir = manifest_dir.join("engine");
    let out_dir = PathBuf::from(env::var_os("OUT_DIR").expect("OUT_DIR"));
    let target = env::var("TARGET").expect("TARGET");
    let host = env::var("HOST").expect("HOST");

    let (files, dirs) = compile_units::collect(&engine_dir, "engine");
    let mut sources: Vec<&Path> = Vec::new();
    for file in &files {
        if compile_units::is_source(file) {
            sources.push(file);
        }
    }
    let toolchain = Toolchain::from_env(&[&engine_dir]).unwrap_or_else(|e| fail(&e));

    let mut scanner = IncludeScanner::new(&[&engine_dir]);
    let units = compile_units::chunks(&sources, &engine_dir, jobs.limit());
    compile_units::build_archive(
        &jobs,
        &toolchain,
        &mut scanner,
        &units,
        &out_dir,
        "hostgen_engine",
        &target,
    );
    compile_units::link_cxx_runtime(&toolchain);

    // Printed only after success, so that a failed build's report is its
    // message alone (a failed build script reruns anyway). Directories too,
    // so that an added or removed file reruns the script.
    println!("cargo:rerun-if-changed=build.rs");
    println!("cargo:rerun-if-changed=buildscript");
    for var in toolchain::watched_variables(&target, &host) {
        println!("cargo:rerun-if-env-changed={var}");
    }
    for path in &dirs {
        println!("cargo:rerun-if-changed={}", path.display());
    }
    for path in &files {
        println!("cargo:rerun-if-changed={}", path.display());
    }
}
