//! Compares the build script's choice of C++ compiler and default flags
//! (buildscript/cxx_conventions.rs) with the `cc` crate's own, for every
//! target rustc knows, built natively and from other hosts, over settings of
//! the variables both read and programs found on `PATH`. Prints each
//! difference and exits non-zero when there is one.
//!
//!     cc-parity FAKE_BIN_DIR
//!
//! FAKE_BIN_DIR is an empty scratch directory; programs are made in it and
//! it is put in front of `PATH` for some of the settings.

#[path = "../../../../crates/hostgen/buildscript/cxx_conventions.rs"]
#[allow(dead_code)]
mod cxx_conventions;
#[path = "../../../../crates/hostgen/buildscript/flags.rs"]
#[allow(dead_code)]
mod flags;
#[path = "../../../../crates/hostgen/buildscript/process_environment.rs"]
mod process_environment;

use std::env;
use std::ffi::OsString;
use std::path::PathBuf;
use std::process::{Command, ExitCode};

use cxx_conventions::{Build, Family};
use process_environment::ProcessEnvironment;

/// Every variable a setting may set, cleared before each case.
const VARIABLES: &[&str] = &[
    "CXX",
    "CXXFLAGS",
    "HOST_CXX",
    "TARGET_CXXFLAGS",
    "CRATE_CC_NO_DEFAULTS",
    "RUSTC_WRAPPER",
    "CROSS_COMPILE",
    "CARGO_CFG_TARGET_FEATURE",
    "IPHONEOS_DEPLOYMENT_TARGET",
];

/// The command both would run, program first, and whether it is MSVC-like;
/// or that there is none.
type Choice = Result<(Vec<String>, bool), ()>;

fn theirs(target: &str, host: &str, opt_level: &str, debug: bool) -> Choice {
    let tool = cc::Build::new()
        .cpp(true)
        .cargo_metadata(false)
        .warnings(false)
        .extra_warnings(false)
        .opt_level_str(opt_level)
        .debug(debug)
        .target(target)
        .host(host)
        .try_get_compiler()
        .map_err(|_| ())?;
    let command = tool.to_command();
    let words = std::iter::once(command.get_program())
        .chain(command.get_args())
        .map(|a| a.to_string_lossy().into_owned())
        .collect();
    Ok((words, tool.is_like_msvc()))
}

fn ours(target: &str, host: &str, opt_level: &str, debug: bool) -> Choice {
    let build = Build {
        target,
        host,
        opt_level,
        debug,
    };
    let c =
        cxx_conventions::compiler(&build, &ProcessEnvironment { target, host }).map_err(|_| ())?;
    let words = std::iter::once(c.program)
        .chain(c.lead)
        .chain(c.flags)
        .collect();
    Ok((words, matches!(c.family, Family::Msvc { .. })))
}

fn main() -> ExitCode {
    let fake_bin = PathBuf::from(env::args_os().nth(1).expect("FAKE_BIN_DIR"));
    // Cross compilers and NDK compilers that the conventions look for.
    for program in [
        "x86_64-linux-gnu-g++",
        "riscv64-unknown-elf-g++",
        "aarch64-linux-android21-clang",
        "arm-linux-androideabi-g++",
    ] {
        let path = fake_bin.join(program);
        std::fs::write(&path, "#!/bin/sh\nexit 0\n").expect("a fake program");
        #[cfg(unix)]
        {
            use std::os::unix::fs::PermissionsExt;
            std::fs::set_permissions(&path, std::fs::Permissions::from_mode(0o755)).unwrap();
        }
    }
    let spaced = fake_bin.join("my g++");
    std::fs::write(&spaced, "").unwrap();
    let spaced = spaced.to_string_lossy().into_owned();
    let plain_path = env::var_os("PATH").unwrap_or_default();
    let mut fake_path = OsString::from(fake_bin.as_os_str());
    fake_path.push(":");
    fake_path.push(&plain_path);

    let out = Command::new("rustc")
        .args(["--print", "target-list"])
        .output()
        .expect("rustc --print target-list");
    let targets = String::from_utf8(out.stdout).expect("target names");
    let settings: Vec<Vec<(&str, &str)>> = vec![
        vec![],
        vec![("CXX", "clang++")],
        vec![("CXX", "clang-cl")],
        vec![("CXX", "cl.exe")],
        vec![("CXX", "ccache clang++ --driver-mode=cl -x")],
        vec![
            ("HOST_CXX", "distcc g++ -m32"),
            ("CXXFLAGS", " -O1 -DX\t-g "),
        ],
        vec![
            ("RUSTC_WRAPPER", "/x/sccache"),
            ("CARGO_CFG_TARGET_FEATURE", "crt-static,sse2"),
        ],
        vec![("CRATE_CC_NO_DEFAULTS", "0"), ("TARGET_CXXFLAGS", "-O1")],
        vec![
            ("CROSS_COMPILE", "foo-bar-"),
            ("IPHONEOS_DEPLOYMENT_TARGET", "12.0"),
        ],
        vec![("CXX", spaced.as_str())],
        vec![("CXX", "  "), ("RUSTC_WRAPPER", "cachepot")],
    ];
    let hosts = [
        "x86_64-unknown-linux-gnu",
        "aarch64-apple-darwin",
        "x86_64-unknown-illumos",
    ];
    let (mut cases, mut differences) = (0, 0);
    for target in targets.lines() {
        for host in hosts.iter().copied().chain([target]) {
            for (k, setting) in settings.iter().enumerate() {
                // Half the settings with the fake programs found first.
                env::set_var("PATH", if k % 2 == 0 { &plain_path } else { &fake_path });
                for (opt_level, debug) in [("2", false), ("3", true), ("s", false), ("z", true)] {
                    for v in VARIABLES {
                        env::remove_var(v);
                    }
                    for (k, v) in setting {
                        env::set_var(k, v);
                    }
                    cases += 1;
                    let (a, b) = (
                        theirs(target, host, opt_level, debug),
                        ours(target, host, opt_level, debug),
                    );
                    if a != b {
                        differences += 1;
                        println!(
                            "DIFFERENT {target} on {host}, -O{opt_level}, debug {debug}, \
                             {setting:?}\n  cc:    {a:?}\n  ours:  {b:?}"
                        );
                    }
                }
            }
        }
    }
    println!("{cases} cases, {differences} different");
    if differences == 0 && cases > 0 {
        ExitCode::SUCCESS
    } else {
        ExitCode::FAILURE
    }
}
