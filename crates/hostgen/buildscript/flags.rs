//! What the build script derives from cargo's environment and the compiler's
//! kind, as plain functions so that they can be tested without a build.

/// The variables that configure `var`, most specific first, as the `cc`
/// crate reads them: `VAR_<target>`, `VAR_<target with underscores>`,
/// `HOST_VAR` (`TARGET_VAR` when the target is not the host), `VAR`.
///
/// `convention_names("CXX", "x86_64-unknown-linux-gnu", same)` gives
/// `CXX_x86_64-unknown-linux-gnu`, `CXX_x86_64_unknown_linux_gnu`,
/// `HOST_CXX`, `CXX`.
pub fn convention_names(var: &str, target: &str, host: &str) -> [String; 4] {
    let kind = if target == host { "HOST" } else { "TARGET" };
    [
        format!("{var}_{target}"),
        format!("{var}_{}", target.replace("-", "_")),
        format!("{kind}_{var}"),
        var.to_string(),
    ]
}

/// The value of the first of `var`'s convention names that is set.
pub fn convention_variable(var: &str, target: &str, host: &str) -> Option<String> {
    for name in convention_names(var, target, host) {
        if let Ok(value) = std::env::var(name) {
            return Some(value);
        }
    }
    None
}

/// The optimisation level the engine is compiled with: the profile's when it
/// optimises, otherwise 2. The engine does all of the macros' work, so it is
/// optimised even when cargo builds the plug-in's own Rust code without
/// optimisation (as it does by default for procedural macros).
pub fn engine_opt_level(profile_opt_level: &str) -> &str {
    match profile_opt_level {
        "2" | "3" | "s" | "z" => profile_opt_level,
        _ => "2",
    }
}

/// The flags the engine needs whatever the compiler's defaults and the
/// user's flags, which come after these and so can override them. An
/// MSVC-style driver (cl.exe, clang-cl) also needs C++ exception handling
/// turned on and UTF-8 as the source and execution character set. Elsewhere
/// the plug-in is a shared object, whose code must be position-independent
/// even when `CRATE_CC_NO_DEFAULTS` drops the `-fPIC` of `cc`'s defaults
/// (Windows code is position-independent without a flag).
pub fn required_flags(msvc_like: bool, target: &str) -> &'static [&'static str] {
    if msvc_like {
        &["-std:c++20", "-EHsc", "-utf-8"]
    } else if target.contains("windows") {
        &["-std=c++20"]
    } else {
        &["-std=c++20", "-fPIC"]
    }
}

/// The arguments that compile `source` into `object`. GCC-like drivers get
/// `-pipe`: the assembler reads the compiler's output as it is written
/// rather than from a temporary file afterwards, which takes about a tenth
/// off each chunk's compile.
pub fn compile_args(msvc_like: bool, source: &str, object: &str) -> Vec<String> {
    if msvc_like {
        vec!["-c".into(), source.into(), format!("-Fo{object}")]
    } else {
        vec![
            "-pipe".into(),
            "-c".into(),
            source.into(),
            "-o".into(),
            object.into(),
        ]
    }
}

/// The archive's file name for the target, as rustc looks for
/// `static=name` there.
pub fn archive_file_name(name: &str, target: &str) -> String {
    if target.contains("msvc") {
        format!("{name}.lib")
    } else {
        format!("lib{name}.a")
    }
}

/// The C++ runtime library to link, if any: `CXXSTDLIB` when it is set (an
/// empty value links none), else libc++ when the flags select it, else the
/// target's usual runtime (none for MSVC, which links its own).
pub fn cxx_stdlib(configured: Option<&str>, target: &str, flags: &[String]) -> Option<String> {
    if let Some(name) = configured {
        return (!name.is_empty()).then(|| name.to_string());
    }
    if flags.iter().any(|f| f == "-stdlib=libc++") {
        return Some("c++".into());
    }
    if target.contains("msvc") {
        None
    } else if target.contains("apple") || target.contains("freebsd") || target.contains("openbsd") {
        Some("c++".into())
    } else if target.contains("android") {
        Some("c++_shared".into())
    } else {
        Some("stdc++".into())
    }
}

#[cfg(test)]
mod tests {
    use super::*;

    const LINUX: &str = "x86_64-unknown-linux-gnu";

    #[test]
    fn convention_names_go_from_specific_to_general() {
        assert_eq!(
            convention_names("CXX", LINUX, LINUX),
            [
                "CXX_x86_64-unknown-linux-gnu",
                "CXX_x86_64_unknown_linux_gnu",
                "HOST_CXX",
                "CXX"
            ]
        );
        assert_eq!(
            convention_names("CXXFLAGS", "aarch64-apple-darwin", LINUX)[2],
            "TARGET_CXXFLAGS"
        );
    }

    #[test]
    fn engine_is_optimised_at_every_profile() {
        for (profile, engine) in [
            ("0", "2"),
            ("1", "2"),
            ("2", "2"),
            ("3", "3"),
            ("s", "s"),
            ("z", "z"),
        ] {
            assert_eq!(
                engine_opt_level(profile),
                engine,
                "profile opt-level {profile}"
            );
        }
    }

    #[test]
    fn compile_arguments_by_driver_kind() {
        assert_eq!(
            compile_args(false, "a.cpp", "a.o"),
            ["-pipe", "-c", "a.cpp", "-o", "a.o"]
        );
        assert_eq!(
            compile_args(true, "a.cpp", "a.obj"),
            ["-c", "a.cpp", "-Foa.obj"]
        );
        assert_eq!(required_flags(false, LINUX), ["-std=c++20", "-fPIC"]);
        assert_eq!(
            required_flags(false, "aarch64-apple-darwin"),
            ["-std=c++20", "-fPIC"]
        );
        assert_eq!(
            required_flags(false, "x86_64-pc-windows-gnu"),
            ["-std=c++20"]
        );
        let msvc = required_flags(true, "x86_64-pc-windows-msvc");
        assert!(msvc.contains(&"-EHsc") && !msvc.contains(&"-fPIC"));
    }

    #[test]
    fn archive_names_follow_the_target() {
        assert_eq!(archive_file_name("e", LINUX), "libe.a");
        assert_eq!(archive_file_name("e", "x86_64-pc-windows-gnu"), "libe.a");
        assert_eq!(archive_file_name("e", "x86_64-pc-windows-msvc"), "e.lib");
    }

    #[test]
    fn cxx_runtime_choice() {
        let none: &[String] = &[];
        let libcxx = ["-O2".to_string(), "-stdlib=libc++".to_string()];
        let cases: &[(Option<&str>, &str, &[String], Option<&str>)] = &[
            (None, LINUX, none, Some("stdc++")),
            (None, LINUX, &libcxx, Some("c++")),
            (None, "aarch64-apple-darwin", none, Some("c++")),
            (None, "x86_64-unknown-freebsd", none, Some("c++")),
            (None, "x86_64-pc-windows-msvc", none, None),
            (None, "x86_64-pc-windows-gnu", none, Some("stdc++")),
            // The variable wins over the flags and the target; empty means none.
            (Some("c++abi"), LINUX, &libcxx, Some("c++abi")),
            (Some(""), LINUX, none, None),
        ];
        for (configured, target, flags, want) in cases {
            assert_eq!(
                cxx_stdlib(*configured, target, flags).as_deref(),
                *want,
                "{configured:?} {target} {flags:?}"
            );
        }
    }
}
