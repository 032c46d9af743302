//! The C++ compiler and archiver, found the way Rust users expect of a crate
//! that builds C++: through the `cc` crate, which reads `CXX`, `CXXFLAGS`
//! and `CRATE_CC_NO_DEFAULTS` with their per-target forms, knows the
//! defaults of GCC, clang, Apple clang and MSVC, and finds MSVC's `cl.exe`
//! and its environment without a developer prompt.

use std::env;
use std::ffi::OsString;
use std::path::Path;
use std::process::Command;

use crate::flags;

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
    let mut vars: Vec<String> = ["CXX", "CXXFLAGS", "AR", "CXXSTDLIB"]
        .iter()
        .flat_map(|v| flags::convention_names(v, target, host))
        .collect();
    vars.extend(["CRATE_CC_NO_DEFAULTS", "RUSTC_WRAPPER"].map(String::from));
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
        let tool = cc::Build::new()
            .cpp(true)
            .cargo_metadata(false)
            .warnings(false)
            .extra_warnings(false)
            .opt_level_str(flags::engine_opt_level(&profile_opt))
            .debug(debug)
            .target(&target)
            .host(&host)
            .try_get_compiler()
            .map_err(|e| format!("error: hostgen cannot choose a C++ compiler: {e:?}"))?;
        let msvc_like = tool.is_like_msvc();

        // `to_command` is the compiler with any wrapper (`CXX="ccache g++"`)
        // in front of cc's arguments; the engine's required flags go between
        // the two.
        let command = tool.to_command();
        let all: Vec<OsString> = command.get_args().map(OsString::from).collect();
        let wrapper_len = all.len().saturating_sub(tool.args().len());
        let mut args: Vec<OsString> = all[..wrapper_len].to_vec();
        // Each required flag once: `-fPIC` is also among cc's defaults.
        let cc_args = &all[wrapper_len..];
        args.extend(
            flags::required_flags(msvc_like, &target)
                .iter()
                .map(OsString::from)
                .filter(|f| !cc_args.contains(f)),
        );
        args.extend(all[wrapper_len..].iter().cloned());
        for root in include_roots {
            args.push(OsString::from(format!("-I{}", root.display())));
        }
        Ok(Toolchain {
            program: command.get_program().to_os_string(),
            args,
            env: tool.env().to_vec(),
            msvc_like,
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
        self.args
            .iter()
            .map(|a| a.to_string_lossy().into_owned())
            .collect()
    }

    pub fn object_name(&self, stem: &str) -> String {
        format!("{stem}.{}", if self.msvc_like { "obj" } else { "o" })
    }

    pub fn compile_command(&self, source: &Path, object: &Path) -> Command {
        let mut cmd = Command::new(&self.program);
        cmd.args(&self.args)
            .args(flags::compile_args(
                self.msvc_like,
                &source.to_string_lossy(),
                &object.to_string_lossy(),
            ))
            .envs(self.env.iter().map(|(k, v)| (k, v)));
        cmd
    }

    /// The archiver, honouring `AR` and its per-target forms: `lib.exe`
    /// style for MSVC-like compilers, else `ar`.
    pub fn archive_command(&self, archive: &Path) -> Command {
        let configured = self.variable("AR");
        let mut cmd = match (&configured, self.msvc_like) {
            (Some(ar), _) => {
                let mut words = ar.split_whitespace();
                let mut cmd = Command::new(words.next().unwrap_or("ar"));
                cmd.args(words);
                cmd
            }
            (None, true) => cc::windows_registry::find(&self.target, "lib.exe")
                .unwrap_or_else(|| Command::new("lib.exe")),
            (None, false) => Command::new("ar"),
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
        flags::convention_names(var, &self.target, &self.host)
            .iter()
            .find_map(|name| env::var(name).ok())
    }
}
