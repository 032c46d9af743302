//! The build script's own process environment as the C++ conventions read
//! it (buildscript/cxx_conventions.rs): variables in their convention forms,
//! files, `PATH` and `xcrun`. Shared with the test that holds the
//! conventions against the `cc` crate, so that both read the same.

use std::env;
use std::path::Path;
use std::process::Command;

use crate::cxx_conventions::Environment;
use crate::flags::convention_variable;

/// The environment of this process, for a build of `target` on `host`.
pub struct ProcessEnvironment<'a> {
    pub target: &'a str,
    pub host: &'a str,
}

impl Environment for ProcessEnvironment<'_> {
    fn var(&self, base: &str) -> Option<String> {
        convention_variable(base, self.target, self.host)
    }

    fn plain(&self, name: &str) -> Option<String> {
        env::var(name).ok()
    }

    fn exists(&self, path: &str) -> bool {
        Path::new(path).exists()
    }

    fn on_path(&self, program: &str) -> Option<usize> {
        if program.contains('/') {
            return Path::new(program).is_file().then_some(0);
        }
        let path = env::var_os("PATH")?;
        for (position, dir) in env::split_paths(&path).enumerate() {
            if dir.join(program).is_file() {
                return Some(position);
            }
        }
        None
    }

    fn apple_sdk_root(&self, sdk: &str) -> Option<String> {
        let out = Command::new("xcrun")
            .arg("--show-sdk-path")
            .arg("--sdk")
            .arg(sdk)
            .output()
            .ok()?;
        let root = String::from_utf8(out.stdout).ok()?;
        if !out.status.success() {
            return None;
        }
        Some(root.trim().to_string())
    }
}
