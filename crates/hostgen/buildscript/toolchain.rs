//! The C++ compiler and archiver, found the way Rust users expect of a crate
//! that builds C++: the `cc` crate's conventions (`CXX`, `CXXFLAGS` and
//! `CRATE_CC_NO_DEFAULTS` with their per-target forms, the defaults of GCC,
//! clang, Apple's tools and MSVC). On Windows `cc` itself chooses, as it
//! finds MSVC's `cl.exe` and its environment without a developer prompt;
//! elsewhere `cxx_conventions` chooses the same, so that the build script
//! has no dependency to compile first.

use std::env;
use std::ffi::OsString;
use std::path::Path;
use std::process::Command;

#[cfg(not(windows))]
use crate::cxx_conventions;
use crate::flags;
#[cfg(not(windows))]
use crate::process_environment::ProcessEnvironment;

/// One compiler invocation, less the source and object.
pub struct Toolchain {
    program: OsString,
    args: Vec<OsString>,
    env: Vec<(OsString, OsString)>,
    msvc_like: bool,
    target: String,
    host: String,
}

/// Every variable the build reads besides cargo's own, for
/// `cargo:rerun-if-env-changed`.
pub fn watched_variables(target: &str, host: &str) -> Vec<String> {
    let mut vars = Vec::new();
    for var in ["CXX", "CXXFLAGS", "AR", "CXXSTDLIB"] {
        vars.extend(flags::convention_names(var, target, host));
    }
    for var in [
        "CRATE_CC_NO_DEFAULTS",
        "RUSTC_WRAPPER",
        "CROSS_COMPILE",
        "IPHONEOS_DEPLOYMENT_TARGET",
    ] {
        vars.push(var.to_string());
    }
    vars
}

impl Toolchain {
    /// The compiler for this build with the engine's flags: the standard
    /// first, then `cc`'s defaults for the profile (with the engine's own
    /// optimisation level) and the user's `CXXFLAGS`, which therefore win,
    /// then the include roots.
    pub fn from_env(include_roots: &[&Path]) -> Result<Toolchain, String> {
        let target = env::var("TARGET").map_err(|_| "TARGET is not set".to_string())?;
        let host = env::var("HOST").map_err(|_| "HOST is not set".to_string())?;
        let profile_opt = env::var("OPT_LEVEL").unwrap_or_else(|_| "0".into());
        let debug = env::var("DEBUG").is_ok_and(|d| d != "false" && d != "0");
        let chosen = choose(&target, &host, flags::engine_opt_level(&profile_opt), debug)?;

        // The wrapper part (`CXX="ccache g++"`) first, then the engine's
        // required flags, then the default flags and `CXXFLAGS`.
        let mut args = chosen.lead;
        // Each required flag once: `-fPIC` is also among the defaults.
        for &flag in flags::required_flags(chosen.msvc_like, &target) {
            let flag = OsString::from(flag);
            if !chosen.flags.contains(&flag) {
                args.push(flag);
            }
        }
        args.extend(chosen.flags);
        for root in include_roots {
            args.push(OsString::from(format!("-I{}", root.display())));
        }
        Ok(Toolchain {
            program: chosen.program,
            args,
            env: chosen.env,
            msvc_like: chosen.msvc_like,
            target,
            host,
        })
    }

    /// Adds an argument after every other flag (a definition the sources
    /// need, say; the command's build script defines its version).
    #[allow(dead_code)]
    pub fn push_arg(&mut self, arg: &str) {
        self.args.push(OsString::from(arg));
    }

    pub fn program_name(&self) -> String {
        self.program.to_string_lossy().into_owned()
    }

    /// The compiler and every flag, as one line: what an object's stamp
    /// records, so that a change of compiler or flags rebuilds it.
    pub fn command_line(&self) -> String {
        let mut line = self.program_name();
        for a in &self.args {
            line.push(' ');
            line.push_str(&a.to_string_lossy());
        }
        line
    }

    /// The arguments after the program, for choosing the C++ runtime.
    pub fn flags(&self) -> Vec<String> {
        let mut flags = Vec::with_capacity(self.args.len());
        for a in &self.args {
            flags.push(a.to_string_lossy().into_owned());
        }
        flags
    }

    pub fn object_name(&self, stem: &str) -> String {
        format!("{stem}.{}", if self.msvc_like { "obj" } else { "o" })
    }

    pub fn compile_command(&self, source: &Path, object: &Path) -> Command {
        let mut cmd = Command::new(&self.program);
        cmd.args(&self.args).args(flags::compile_args(
            self.msvc_like,
            &source.to_string_lossy(),
            &object.to_string_lossy(),
        ));
        for (key, value) in &self.env {
            cmd.env(key, value);
        }
        cmd
    }

    /// The archiver, honouring `AR` and its per-target forms (split at
    /// blanks), else the target's usual one: `lib.exe` style for MSVC-like
    /// compilers, `ar` style otherwise.
    pub fn archive_command(&self, archive: &Path) -> Command {
        let mut cmd = match self.variable("AR") {
            Some(ar) => {
                let mut words = ar.split_whitespace();
                let mut cmd = Command::new(words.next().unwrap_or("ar"));
                for word in words {
                    cmd.arg(word);
                }
                cmd
            }
            None => default_archiver(&self.target, &self.host, self.msvc_like),
        };
        if self.msvc_like {
            cmd.arg("-nologo")
                .arg(format!("-out:{}", archive.display()));
        } else {
            cmd.arg("crs").arg(archive);
        }
        cmd
    }

    /// The C++ runtime library to link (see `flags::cxx_stdlib`).
    pub fn cxx_stdlib(&self) -> Option<String> {
        flags::cxx_stdlib(
            self.variable("CXXSTDLIB").as_deref(),
            &self.target,
            &self.flags(),
        )
    }

    /// The first of `var`'s convention names that is set.
    fn variable(&self, var: &str) -> Option<String> {
        flags::convention_variable(var, &self.target, &self.host)
    }
}

/// A compiler chosen for the build.
struct Chosen {
    program: OsString,
    /// Before every flag: the compiler under a wrapper, `CXX`'s extra words.
    lead: Vec<OsString>,
    /// The default flags for the profile and target, then `CXXFLAGS`.
    flags: Vec<OsString>,
    env: Vec<(OsString, OsString)>,
    msvc_like: bool,
}

#[cfg(not(windows))]
fn choose(target: &str, host: &str, opt_level: &str, debug: bool) -> Result<Chosen, String> {
    let build = cxx_conventions::Build {
        target,
        host,
        opt_level,
        debug,
    };
    let c = cxx_conventions::compiler(&build, &ProcessEnvironment { target, host })?;
    Ok(Chosen {
        program: c.program.into(),
        lead: os_strings(c.lead),
        flags: os_strings(c.flags),
        env: Vec::new(),
        msvc_like: matches!(c.family, cxx_conventions::Family::Msvc { .. }),
    })
}

#[cfg(not(windows))]
fn os_strings(words: Vec<String>) -> Vec<OsString> {
    let mut os = Vec::with_capacity(words.len());
    for word in words {
        os.push(OsString::from(word));
    }
    os
}

#[cfg(not(windows))]
fn default_archiver(target: &str, host: &str, msvc_like: bool) -> Command {
    if msvc_like {
        return Command::new("lib.exe");
    }
    let build = cxx_conventions::Build {
        target,
        host,
        opt_level: "2",
        debug: false,
    };
    Command::new(cxx_conventions::default_archiver(
        &build,
        &ProcessEnvironment { target, host },
    ))
}

/// On Windows the `cc` crate chooses: it finds MSVC through the registry
/// and Visual Studio's setup configuration.
#[cfg(windows)]
fn choose(target: &str, host: &str, opt_level: &str, debug: bool) -> Result<Chosen, String> {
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
        .map_err(|e| format!("error: hostgen cannot choose a C++ compiler: {e:?}"))?;
    // `to_command` is the compiler with any wrapper in front of cc's flags.
    let command = tool.to_command();
    let mut all: Vec<OsString> = command.get_args().map(OsString::from).collect();
    let flags = all.split_off(all.len().saturating_sub(tool.args().len()));
    Ok(Chosen {
        program: command.get_program().to_os_string(),
        lead: all,
        flags,
        env: tool.env().to_vec(),
        msvc_like: tool.is_like_msvc(),
    })
}

#[cfg(windows)]
fn default_archiver(target: &str, _host: &str, msvc_like: bool) -> Command {
    if msvc_like {
        cc::windows_registry::find(target, "lib.exe").unwrap_or_else(|| Command::new("lib.exe"))
    } else {
        Command::new("ar")
    }
}
