//! Compiles the engine (crates/hostgen/engine and the host API of host_api/,
//! as unity chunks) and the command's sources (cli/, one object each) into
//! one static archive, with
//! the plug-in's build-script machinery: the same compiler conventions
//! (`CXX`, `CXXFLAGS`, `AR`, `CXXSTDLIB` and their per-target forms), the
//! same optimisation, parallel compiles within cargo's jobserver, objects
//! reused while their sources and headers are unchanged, and one message for
//! a missing or pre-C++20 compiler. `hostgen --version` prints the version
//! of the plug-in's crate, as the CMake build's does.

#[path = "../hostgen/buildscript/compile_units.rs"]
mod compile_units;
#[cfg(not(windows))]
#[path = "../hostgen/buildscript/cxx_conventions.rs"]
mod cxx_conventions;
#[path = "../hostgen/buildscript/flags.rs"]
mod flags;
#[path = "../hostgen/buildscript/includes.rs"]
mod includes;
#[path = "../hostgen/buildscript/jobserver.rs"]
mod jobserver;
#[path = "../hostgen/buildscript/parallel.rs"]
mod parallel;
#[path = "../hostgen/buildscript/probe.rs"]
mod probe;
#[path = "../hostgen/buildscript/probe_report.rs"]
mod probe_report;
#[cfg(not(windows))]
#[path = "../hostgen/buildscript/process_environment.rs"]
mod process_environment;
#[path = "../hostgen/buildscript/toolchain.rs"]
mod toolchain;
#[path = "../hostgen/buildscript/unity.rs"]
mod unity;

use std::env;
use std::fs;
use std::path::{Path, PathBuf};

use compile_units::fail;
use includes::IncludeScanner;
use toolchain::Toolchain;

fn main() {
    // SAFETY: first thing in main, before any file is opened.
    let jobs = unsafe { parallel::Jobs::from_env() };

    let manifest_dir =
        PathBuf::from(env::var_os("CARGO_MANIFEST_DIR").expect("CARGO_MANIFEST_DIR"));
    let crates_dir = manifest_dir.parent().expect("crates/").to_path_buf();
    let plugin_dir = crates_dir.join("hostgen");
    let engine_dir = plugin_dir.join("engine");
    let repository = crates_dir.parent().expect("the repository");
    let host_api_dir = repository.join("host_api");
    let cli_dir = repository.join("cli");
    let out_dir = PathBuf::from(env::var_os("OUT_DIR").expect("OUT_DIR"));
    let target = env::var("TARGET").expect("TARGET");
    let host = env::var("HOST").expect("HOST");

    let (engine_files, engine_dirs) = compile_units::collect(&engine_dir, "engine");
    let (host_api_files, host_api_dirs) = compile_units::collect(&host_api_dir, "host API");
    let (cli_files, cli_dirs) = compile_units::collect(&cli_dir, "command");
    let sources = |files: &[PathBuf]| -> Vec<PathBuf> {
        files
            .iter()
            .filter(|f| compile_units::is_source(f))
            .cloned()
            .collect()
    };
    let mut engine_sources = sources(&engine_files);
    engine_sources.extend(sources(&host_api_files));
    let cli_sources = sources(&cli_files);

    let mut toolchain =
        Toolchain::from_env(&[&engine_dir, &host_api_dir, &cli_dir]).unwrap_or_else(|e| fail(&e));
    let manifest = plugin_dir.join("Cargo.toml");
    let version = fs::read_to_string(&manifest)
        .ok()
        .and_then(|text| package_version(&text).map(String::from))
        .unwrap_or_else(|| {
            fail(&format!(
                "error: no `version = \"…\"` line in {}",
                manifest.display()
            ))
        });
    toolchain.push_arg(&format!("-DHOSTGEN_VERSION=\"{version}\""));

    let engine: Vec<&Path> = engine_sources.iter().map(PathBuf::as_path).collect();
    let cli: Vec<&Path> = cli_sources.iter().map(PathBuf::as_path).collect();
    let mut scanner = IncludeScanner::new(&[&engine_dir, &host_api_dir, &cli_dir]);
    let mut units = compile_units::chunks(&engine, &engine_dir, jobs.limit());
    units.extend(compile_units::one_each("cli__", &cli_dir, &cli));
    compile_units::build_archive(
        &jobs,
        &toolchain,
        &mut scanner,
        &units,
        &out_dir,
        "hostgen_command",
        &target,
    );
    compile_units::link_cxx_runtime(&toolchain);

    println!("cargo:rerun-if-changed=build.rs");
    println!(
        "cargo:rerun-if-changed={}",
        plugin_dir.join("buildscript").display()
    );
    println!("cargo:rerun-if-changed={}", manifest.display());
    for var in toolchain::watched_variables(&target, &host) {
        println!("cargo:rerun-if-env-changed={var}");
    }
    for path in engine_dirs
        .iter()
        .chain(&engine_files)
        .chain(&host_api_dirs)
        .chain(&host_api_files)
        .chain(&cli_dirs)
        .chain(&cli_files)
    {
        println!("cargo:rerun-if-changed={}", path.display());
    }
}

/// The value of the manifest's first `version = "…"` line, as the CMake
/// build reads it.
fn package_version(manifest: &str) -> Option<&str> {
    manifest.lines().find_map(|line| {
        line.strip_prefix("version = \"")?
            .split_once('"')
            .map(|(v, _)| v)
    })
}
