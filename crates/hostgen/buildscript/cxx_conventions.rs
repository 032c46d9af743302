//! The C++ compiler, its default flags and the archiver, chosen as the `cc`
//! crate (1.0.73) chooses them, so that a Rust user's settings mean here what
//! they mean for any other C++-backed crate. Used on every host but Windows,
//! where the build script asks `cc` itself (finding MSVC needs its registry
//! lookup). Plain functions over an `Environment`, so that they can be tested
//! without a build.
//!
//! What is covered, for any target cargo names:
//! - The compiler: `CXX` (with its per-target forms), taken whole when it is
//!   an existing path, else split at blanks into a known wrapper (ccache,
//!   distcc, sccache, icecc, cachepot), the compiler and its extra words;
//!   `RUSTC_WRAPPER` in front when it is sccache or cachepot and `CXX` names
//!   no wrapper. Without `CXX`: `c++` natively (`g++` on Solaris and illumos
//!   hosts); `<prefix>-g++` for a cross target with a GNU prefix
//!   (`CROSS_COMPILE`, else the table below, e.g. `x86_64-w64-mingw32` for
//!   `x86_64-pc-windows-gnu`, `aarch64-linux-gnu` for
//!   `aarch64-unknown-linux-gnu`); `clang++` for iOS; the NDK's compilers for
//!   Android; `em++` for Emscripten; `clang` for `wasm32-wasi` and
//!   `wasm32-unknown-unknown`; VxWorks', SOLID's and CloudABI's compilers.
//! - The driver's kind (GNU-like, clang-like, MSVC-like) from the compiler's
//!   file name, and `--driver-mode=cl`.
//! - The default flags unless `CRATE_CC_NO_DEFAULTS` is set: optimisation,
//!   function and data sections, position-independent code (not on Windows,
//!   bare-metal or UEFI targets), debug information and frame pointers
//!   (`DEBUG`), the target's flags (x86 `-m32`/`-m64`/`-mx32`, Apple `-arch`,
//!   clang's `--target`, ARM, Thumb and RISC-V architecture and float ABI,
//!   `-static` for `crt-static`, MSVC's runtime and `-Brepro`), and iOS'
//!   deployment target and SDK; then `CXXFLAGS` split at ASCII blanks.
//! - The archiver when `AR` is not set: `ar`, `<prefix>-ar` for a cross target
//!   when that program exists, and the Android, Emscripten and illumos
//!   archivers (the caller takes `lib.exe` for an MSVC-like compiler).

/// How a compiler driver takes its options.
#[derive(Clone, Copy, Debug, PartialEq)]
pub enum Family {
    Gnu,
    Clang,
    Msvc { clang_cl: bool },
}

/// What a build asks of the compiler.
pub struct Build<'a> {
    pub target: &'a str,
    pub host: &'a str,
    /// `0`–`3`, `s` or `z`.
    pub opt_level: &'a str,
    pub debug: bool,
}

/// What the conventions read of the process's surroundings.
pub trait Environment {
    /// `base`'s value from the most specific of its forms that is set
    /// (`CXX_<target>`, `CXX_<target with underscores>`, `HOST_CXX` or
    /// `TARGET_CXX`, `CXX`).
    fn var(&self, base: &str) -> Option<String>;
    /// The variable `name` itself.
    fn plain(&self, name: &str) -> Option<String>;
    /// Whether `path` names an existing file or directory.
    fn exists(&self, path: &str) -> bool;
    /// The position on `PATH` of the first directory holding `program`, or
    /// 0 for a path to an existing file; `None` when it cannot be run.
    fn on_path(&self, program: &str) -> Option<usize>;
    /// The path of an Apple SDK (`iphoneos`, `iphonesimulator`, `macosx`).
    fn apple_sdk_root(&self, sdk: &str) -> Option<String>;
}

/// The compiler invocation, less the engine's own flags and the sources.
#[derive(Debug, PartialEq)]
pub struct Compiler {
    /// What runs: the wrapper when there is one, else the compiler.
    pub program: String,
    /// The arguments before any flag: the compiler when a wrapper runs it,
    /// then the words that followed the compiler in `CXX`.
    pub lead: Vec<String>,
    /// The default flags for the build, then the user's `CXXFLAGS`.
    pub flags: Vec<String>,
    pub family: Family,
}

pub fn compiler(build: &Build, env: &dyn Environment) -> Result<Compiler, String> {
    let (path, wrapper, extra) = env
        .var("CXX")
        .and_then(|value| from_variable(&value, env))
        .unwrap_or_else(|| {
            if build.target.contains("emscripten") {
                ("em++".into(), None, Vec::new())
            } else {
                (default_compiler(build, env), rustc_wrapper(env), Vec::new())
            }
        });
    let mut driver_mode = None;
    for word in &extra {
        if let Some(mode) = word.strip_prefix("--driver-mode=") {
            driver_mode = Some(mode);
            break;
        }
    }
    let name = std::path::Path::new(&path)
        .file_name()
        .and_then(|n| n.to_str())
        .unwrap_or("");
    let family = family(name, driver_mode);

    let mut flags = if env.plain("CRATE_CC_NO_DEFAULTS").is_some() {
        Vec::new()
    } else {
        default_flags(build, family, name, env)?
    };
    let user_flags = env.var("CXXFLAGS").unwrap_or_default();
    for flag in user_flags.split_ascii_whitespace() {
        flags.push(flag.to_string());
    }
    let (program, lead) = match wrapper {
        Some(w) => {
            let mut lead = vec![path];
            lead.extend(extra);
            (w, lead)
        }
        None => (path, extra),
    };
    Ok(Compiler {
        program,
        lead,
        flags,
        family,
    })
}

/// The archiver when `AR` is not set, for a compiler that is not MSVC-like
/// (with one, `lib.exe`).
pub fn default_archiver(build: &Build, env: &dyn Environment) -> String {
    let target = build.target;
    if target.contains("android") {
        format!("{}-ar", target.replace("armv7", "arm"))
    } else if target.contains("emscripten") {
        "emar".into()
    } else if target.contains("illumos") {
        "gar".into()
    } else if build.host != target {
        match gnu_prefix(target, "-g++", env) {
            Some(p) if env.on_path(&format!("{p}-ar")).is_some() => format!("{p}-ar"),
            _ => "ar".into(),
        }
    } else {
        "ar".into()
    }
}

/// `CXX`'s value as (compiler, wrapper, extra words); `None` when it holds
/// nothing but blanks.
fn from_variable(
    value: &str,
    env: &dyn Environment,
) -> Option<(String, Option<String>, Vec<String>)> {
    // An existing path is the compiler, blanks and all.
    if env.exists(value) {
        return Some((value.trim().into(), None, Vec::new()));
    }
    const WRAPPERS: [&str; 5] = ["ccache", "distcc", "sccache", "icecc", "cachepot"];
    let mut words = value.split_whitespace();
    let first = words.next()?;
    let stem = std::path::Path::new(first)
        .file_stem()
        .and_then(|s| s.to_str())
        .unwrap_or("");
    if WRAPPERS.contains(&stem) {
        if let Some(compiler) = words.next() {
            return Some((
                compiler.into(),
                Some(first.into()),
                words.map(String::from).collect(),
            ));
        }
    }
    Some((
        first.into(),
        rustc_wrapper(env),
        words.map(String::from).collect(),
    ))
}

/// `RUSTC_WRAPPER` when it is a compiler cache that serves C++ too.
fn rustc_wrapper(env: &dyn Environment) -> Option<String> {
    let wrapper = env.plain("RUSTC_WRAPPER")?;
    let stem = std::path::Path::new(&wrapper).file_stem()?.to_str()?;
    matches!(stem, "sccache" | "cachepot").then(|| wrapper.clone())
}

fn family(file_name: &str, driver_mode: Option<&str>) -> Family {
    if file_name.contains("clang-cl") {
        Family::Msvc { clang_cl: true }
    } else if file_name.ends_with("cl") || file_name == "cl.exe" {
        Family::Msvc { clang_cl: false }
    } else if file_name.contains("clang") {
        match driver_mode {
            Some("cl") => Family::Msvc { clang_cl: true },
            _ => Family::Clang,
        }
    } else {
        Family::Gnu
    }
}

/// The compiler when `CXX` names none.
fn default_compiler(build: &Build, env: &dyn Environment) -> String {
    let (target, host) = (build.target, build.host);
    let native = if host.contains("solaris") || host.contains("illumos") {
        "g++"
    } else {
        "c++"
    };
    if host.contains("windows") && target.contains("windows") {
        // Only reached by a Windows-like host string on another system.
        if target.contains("msvc") {
            "cl.exe".into()
        } else {
            "g++.exe".into()
        }
    } else if target.contains("apple-ios") {
        "clang++".into()
    } else if target.contains("android") {
        android_compiler(target, env)
    } else if target.contains("cloudabi") {
        format!("{target}-c++")
    } else if matches!(
        target,
        "wasm32-wasi" | "wasm32-unknown-wasi" | "wasm32-unknown-unknown"
    ) {
        // The C driver, as cc has it; it compiles `.cpp` files as C++.
        "clang".into()
    } else if target.contains("vxworks") {
        "wr-c++".into()
    } else if target.starts_with("armv7a-kmc-solid_") {
        "arm-kmc-eabi-g++".into()
    } else if target.starts_with("aarch64-kmc-solid_") {
        "aarch64-kmc-elf-g++".into()
    } else if host != target {
        match gnu_prefix(target, "-g++", env) {
            Some(prefix) => format!("{prefix}-g++"),
            None => native.into(),
        }
    } else {
        native.into()
    }
}

/// The Android NDK's compiler: its standalone clang for the four main
/// architectures when it runs, else the GNU compiler when it runs, else the
/// target's clang++.
fn android_compiler(target: &str, env: &dyn Environment) -> String {
    let standalone = match target {
        "aarch64-linux-android" => Some("aarch64-linux-android21-clang"),
        "armv7-linux-androideabi" => Some("armv7a-linux-androideabi16-clang"),
        "i686-linux-android" => Some("i686-linux-android16-clang"),
        "x86_64-linux-android" => Some("x86_64-linux-android21-clang"),
        _ => None,
    };
    if let Some(clang) = standalone.filter(|c| env.on_path(c).is_some()) {
        return clang.into();
    }
    let triple = target
        .replace("armv7neon", "arm")
        .replace("armv7", "arm")
        .replace("thumbv7neon", "arm")
        .replace("thumbv7", "arm");
    let gnu = format!("{triple}-g++");
    if env.on_path(&gnu).is_some() {
        gnu
    } else {
        format!("{triple}-clang++")
    }
}

/// The GNU toolchain prefix of a cross target: `CROSS_COMPILE` less its
/// trailing dashes, else the target's usual prefix. Where a target has
/// several, the first whose compiler (`prefix` + `suffix`) is found on
/// `PATH` (by `PATH`'s order), else the first.
fn gnu_prefix(target: &str, suffix: &str, env: &dyn Environment) -> Option<String> {
    if let Some(cross) = env.plain("CROSS_COMPILE") {
        return Some(cross.trim_end_matches('-').into());
    }
    let riscv32: &[&str] = &[
        "riscv32-unknown-elf",
        "riscv64-unknown-elf",
        "riscv-none-embed",
    ];
    let riscv64: &[&str] = &[
        "riscv64-unknown-elf",
        "riscv32-unknown-elf",
        "riscv-none-embed",
    ];
    let several = match target {
        // gcc-multilib's x86_64 compiler serves i686 too.
        "i686-unknown-linux-gnu" => &["i686-linux-gnu", "x86_64-linux-gnu"][..],
        "x86_64-unknown-linux-gnu" => &["x86_64-linux-gnu"][..],
        "riscv32i-unknown-none-elf"
        | "riscv32imac-unknown-none-elf"
        | "riscv32imc-unknown-none-elf" => riscv32,
        "riscv64gc-unknown-none-elf" | "riscv64imac-unknown-none-elf" => riscv64,
        _ => {
            for &(targets, prefix) in GNU_PREFIXES {
                if targets.split(' ').any(|t| t == target) {
                    return Some(prefix.to_string());
                }
            }
            return None;
        }
    };
    first_found(several, suffix, env)
}

/// Targets (separated by blanks) and their one GNU prefix.
const GNU_PREFIXES: &[(&str, &str)] = &[
    (
        "aarch64-pc-windows-gnu aarch64-uwp-windows-gnu",
        "aarch64-w64-mingw32",
    ),
    ("aarch64-unknown-linux-gnu", "aarch64-linux-gnu"),
    ("aarch64-unknown-linux-musl", "aarch64-linux-musl"),
    ("aarch64-unknown-netbsd", "aarch64--netbsd"),
    (
        "arm-unknown-linux-gnueabi armv4t-unknown-linux-gnueabi armv5te-unknown-linux-gnueabi \
         armv5te-unknown-linux-musleabi armv7-unknown-linux-gnueabi",
        "arm-linux-gnueabi",
    ),
    ("arm-frc-linux-gnueabi", "arm-frc-linux-gnueabi"),
    (
        "arm-unknown-linux-gnueabihf armv7-unknown-linux-gnueabihf \
         armv7neon-unknown-linux-gnueabihf thumbv7-unknown-linux-gnueabihf \
         thumbv7neon-unknown-linux-gnueabihf",
        "arm-linux-gnueabihf",
    ),
    ("arm-unknown-linux-musleabi", "arm-linux-musleabi"),
    (
        "arm-unknown-linux-musleabihf armv7-unknown-linux-musleabihf \
         armv7neon-unknown-linux-musleabihf thumbv7-unknown-linux-musleabihf \
         thumbv7neon-unknown-linux-musleabihf",
        "arm-linux-musleabihf",
    ),
    ("arm-unknown-netbsd-eabi", "arm--netbsdelf-eabi"),
    ("armv6-unknown-netbsd-eabihf", "armv6--netbsdelf-eabihf"),
    ("armv7-unknown-netbsd-eabihf", "armv7--netbsdelf-eabihf"),
    ("hexagon-unknown-linux-musl", "hexagon-linux-musl"),
    (
        "i586-unknown-linux-musl i686-unknown-linux-musl x86_64-unknown-linux-musl",
        "musl",
    ),
    (
        "i686-pc-windows-gnu i686-uwp-windows-gnu",
        "i686-w64-mingw32",
    ),
    ("i686-unknown-netbsd", "i486--netbsdelf"),
    ("mips-unknown-linux-gnu", "mips-linux-gnu"),
    ("mips-unknown-linux-musl", "mips-linux-musl"),
    ("mipsel-unknown-linux-gnu", "mipsel-linux-gnu"),
    ("mipsel-unknown-linux-musl", "mipsel-linux-musl"),
    ("mips64-unknown-linux-gnuabi64", "mips64-linux-gnuabi64"),
    ("mips64el-unknown-linux-gnuabi64", "mips64el-linux-gnuabi64"),
    ("mipsisa32r6-unknown-linux-gnu", "mipsisa32r6-linux-gnu"),
    ("mipsisa32r6el-unknown-linux-gnu", "mipsisa32r6el-linux-gnu"),
    (
        "mipsisa64r6-unknown-linux-gnuabi64",
        "mipsisa64r6-linux-gnuabi64",
    ),
    (
        "mipsisa64r6el-unknown-linux-gnuabi64",
        "mipsisa64r6el-linux-gnuabi64",
    ),
    (
        "powerpc-unknown-linux-gnu powerpc64-unknown-linux-gnu",
        "powerpc-linux-gnu",
    ),
    ("powerpc-unknown-linux-gnuspe", "powerpc-linux-gnuspe"),
    ("powerpc-unknown-netbsd", "powerpc--netbsd"),
    ("powerpc64le-unknown-linux-gnu", "powerpc64le-linux-gnu"),
    ("riscv64gc-unknown-linux-gnu", "riscv64-linux-gnu"),
    ("riscv32gc-unknown-linux-gnu", "riscv32-linux-gnu"),
    ("riscv64gc-unknown-linux-musl", "riscv64-linux-musl"),
    ("riscv32gc-unknown-linux-musl", "riscv32-linux-musl"),
    ("s390x-unknown-linux-gnu", "s390x-linux-gnu"),
    ("sparc-unknown-linux-gnu", "sparc-linux-gnu"),
    ("sparc64-unknown-linux-gnu", "sparc64-linux-gnu"),
    ("sparc64-unknown-netbsd", "sparc64--netbsd"),
    ("sparcv9-sun-solaris", "sparcv9-sun-solaris"),
    (
        "armv7a-none-eabi armv7a-none-eabihf armebv7r-none-eabi armebv7r-none-eabihf \
         armv7r-none-eabi armv7r-none-eabihf thumbv6m-none-eabi thumbv7em-none-eabi \
         thumbv7em-none-eabihf thumbv7m-none-eabi thumbv8m.base-none-eabi \
         thumbv8m.main-none-eabi thumbv8m.main-none-eabihf",
        "arm-none-eabi",
    ),
    (
        "x86_64-pc-windows-gnu x86_64-uwp-windows-gnu",
        "x86_64-w64-mingw32",
    ),
    ("x86_64-rumprun-netbsd", "x86_64-rumprun-netbsd"),
    ("x86_64-unknown-netbsd", "x86_64--netbsd"),
];

fn first_found(prefixes: &[&str], suffix: &str, env: &dyn Environment) -> Option<String> {
    // (position on PATH, prefix); the earlier prefix where two share a
    // directory.
    let mut best: Option<(usize, &str)> = None;
    for p in prefixes {
        if let Some(at) = env.on_path(&format!("{p}{suffix}")) {
            let better = match best {
                Some((best_at, _)) => at < best_at,
                None => true,
            };
            if better {
                best = Some((at, p));
            }
        }
    }
    Some(best.map_or(prefixes[0], |(_, p)| p).into())
}

/// The flags every build gets unless `CRATE_CC_NO_DEFAULTS` is set, in the
/// order `cc` gives them.
fn default_flags(
    build: &Build,
    family: Family,
    compiler_name: &str,
    env: &dyn Environment,
) -> Result<Vec<String>, String> {
    let target = build.target;
    let mut flags: Vec<String> = Vec::new();
    let mut push = |f: &str| flags.push(f.to_string());
    let crt_static = env
        .plain("CARGO_CFG_TARGET_FEATURE")
        .is_some_and(|f| f.contains("crt-static"));
    match family {
        Family::Msvc { .. } => {
            push("-nologo");
            push(if crt_static { "-MT" } else { "-MD" });
            match build.opt_level {
                "z" | "s" | "1" => push("-O1"),
                "2" | "3" => push("-O2"),
                _ => {}
            }
        }
        Family::Gnu | Family::Clang => {
            // Older GNU compilers lack -Oz.
            if build.opt_level == "z" && family != Family::Clang {
                push("-Os");
            } else {
                push(&format!("-O{}", build.opt_level));
            }
            if family == Family::Clang && target.contains("android") {
                push("-DANDROID");
            }
            if !target.contains("apple-ios") {
                push("-ffunction-sections");
                push("-fdata-sections");
            }
            if !target.contains("windows") && !target.contains("-none-") && !target.contains("uefi")
            {
                push("-fPIC");
            }
        }
    }
    if build.debug {
        match family {
            Family::Msvc { .. } => push("-Z7"),
            Family::Gnu | Family::Clang => {
                push("-g");
                push("-fno-omit-frame-pointer");
            }
        }
    }
    match family {
        Family::Clang => clang_target_flags(target, compiler_name, env, &mut push),
        Family::Msvc { clang_cl } => {
            push("-Brepro");
            if clang_cl {
                if target.contains("x86_64") {
                    push("-m64");
                } else if target.contains("86") {
                    push("-m32");
                    push("-arch:IA32");
                } else {
                    push(&format!("--target={target}"));
                }
            } else if target.contains("i586") {
                push("-arch:IA32");
            }
            // Windows SDK headers refuse ARM desktop builds without it.
            if target.contains("arm") || target.contains("thumb") {
                push("-D_ARM_WINAPI_PARTITION_DESKTOP_SDK_AVAILABLE=1");
            }
        }
        Family::Gnu => gnu_target_flags(target, crt_static, &mut push),
    }
    if target.contains("apple-ios") {
        ios_flags(target, env, &mut push)?;
    }
    Ok(flags)
}

/// The architecture clang and Apple's tools call a Rust target's.
fn darwin_arch(target: &str) -> Option<&'static str> {
    if target.contains("x86_64") {
        Some("x86_64")
    } else if target.contains("arm64e") {
        Some("arm64e")
    } else if target.contains("aarch64") {
        Some("arm64")
    } else if target.contains("i686") {
        Some("i386")
    } else if target.contains("powerpc") {
        Some("ppc")
    } else {
        None
    }
}

fn clang_target_flags(
    target: &str,
    compiler_name: &str,
    env: &dyn Environment,
    push: &mut dyn FnMut(&str),
) {
    // The NDK's per-target clang scripts pass --target themselves.
    if target.contains("android") && compiler_name.contains("android") {
        return;
    }
    if target.contains("darwin") {
        if let Some(arch) = darwin_arch(target) {
            push(&format!("--target={arch}-apple-darwin"));
        }
    } else if target.contains("macabi") {
        if let Some(arch) = darwin_arch(target) {
            push(&format!("--target={arch}-apple-ios13.0-macabi"));
        }
    } else if target.contains("ios-sim") {
        if let Some(arch) = darwin_arch(target) {
            let version = env
                .plain("IPHONEOS_DEPLOYMENT_TARGET")
                .unwrap_or_else(|| "7.0".into());
            push(&format!("--target={arch}-apple-ios{version}-simulator"));
        }
    } else if target.starts_with("riscv64gc-") {
        push(&format!(
            "--target={}",
            target.replace("riscv64gc", "riscv64")
        ));
    } else if target.starts_with("riscv32gc-") {
        push(&format!(
            "--target={}",
            target.replace("riscv32gc", "riscv32")
        ));
    } else if target.contains("uefi") {
        if target.contains("x86_64") {
            push("--target=x86_64-unknown-windows-gnu");
        } else if target.contains("i686") {
            push("--target=i686-unknown-windows-gnu");
        } else if target.contains("aarch64") {
            push("--target=aarch64-unknown-windows-gnu");
        }
    } else {
        push(&format!("--target={target}"));
    }
}

fn gnu_target_flags(target: &str, crt_static: bool, push: &mut dyn FnMut(&str)) {
    if target.contains("i686") || target.contains("i586") {
        push("-m32");
    } else if target == "x86_64-unknown-linux-gnux32" {
        push("-mx32");
    } else if target.contains("x86_64") || target.contains("powerpc64") {
        push("-m64");
    }
    if target.contains("darwin") {
        if let Some(arch) = darwin_arch(target) {
            push("-arch");
            push(arch);
        }
    }
    if target.contains("-kmc-solid_") {
        push("-finput-charset=utf-8");
    }
    if crt_static {
        push("-static");
    }
    let starts = |p: &str| target.starts_with(p);
    let hard_float = target.ends_with("eabihf");
    if (starts("armv7") || starts("thumbv7"))
        && (target.contains("-linux-") || target.contains("-kmc-solid_"))
    {
        push("-march=armv7-a");
        if hard_float {
            push("-mfpu=vfpv3-d16");
        }
    }
    if target.contains("-androideabi") && target.contains("v7") {
        push("-mthumb");
        if !target.contains("neon") {
            push("-mfpu=vfpv3-d16");
        }
        push("-mfloat-abi=softfp");
    }
    if target.contains("neon") {
        push("-mfpu=neon-vfpv4");
    }
    for &(prefix, flags, hard_float_flags) in GNU_ARCH_FLAGS {
        if starts(prefix) {
            for f in flags {
                push(f);
            }
            if hard_float {
                for f in hard_float_flags {
                    push(f);
                }
            }
        }
    }
    if starts("arm-unknown-linux-") {
        push("-march=armv6");
        push("-marm");
        push(if target.ends_with("hf") {
            "-mfpu=vfp"
        } else {
            "-mfloat-abi=soft"
        });
    }
    // musl-gcc does not pass -m32 on to its linker.
    if target == "i686-unknown-linux-musl" || target == "i586-unknown-linux-musl" {
        push("-Wl,-melf_i386");
    }
    if starts("armebv7r") || starts("armv7r") {
        push(if starts("armeb") {
            "-mbig-endian"
        } else {
            "-mlittle-endian"
        });
        push("-marm");
        push("-march=armv7-r");
        if hard_float {
            push("-mfloat-abi=hard");
            push("-mfpu=vfpv3-d16");
        } else {
            push("-mfloat-abi=soft");
        }
    }
    if starts("riscv32") || starts("riscv64") {
        // The extensions after `riscv`: 32imac, 64gc, ...
        let arch = target.split('-').next().unwrap_or("")[5..].to_string();
        let bsd_or_linux =
            target.contains("linux") || target.contains("freebsd") || target.contains("openbsd");
        let (march, mabi) = if bsd_or_linux && arch.starts_with("64") {
            ("rv64gc".to_string(), "lp64d")
        } else if target.contains("linux") && arch.starts_with("32") {
            ("rv32gc".to_string(), "ilp32d")
        } else if arch.starts_with("64") {
            (format!("rv{arch}"), "lp64")
        } else {
            (format!("rv{arch}"), "ilp32")
        };
        push(&format!("-march={march}"));
        push(&format!("-mabi={mabi}"));
        push("-mcmodel=medany");
    }
}

/// The architecture flags of GNU drivers by target prefix, in the order they
/// are given (a target may match several: `thumb`, then `thumbv7em`): the
/// flags of every target with the prefix, then those of its hard-float
/// (`eabihf`) forms.
const GNU_ARCH_FLAGS: &[(&str, &[&str], &[&str])] = &[
    (
        "armv4t-unknown-linux-",
        &["-march=armv4t", "-marm", "-mfloat-abi=soft"],
        &[],
    ),
    (
        "armv5te-unknown-linux-",
        &["-march=armv5te", "-marm", "-mfloat-abi=soft"],
        &[],
    ),
    (
        "arm-frc-",
        &[
            "-march=armv7-a",
            "-mcpu=cortex-a9",
            "-mfpu=vfpv3",
            "-mfloat-abi=softfp",
            "-marm",
        ],
        &[],
    ),
    ("i586-unknown-linux-", &["-march=pentium"], &[]),
    ("i686-unknown-linux-", &["-march=i686"], &[]),
    ("thumb", &["-mthumb"], &["-mfloat-abi=hard"]),
    ("thumbv6m", &["-march=armv6s-m"], &[]),
    ("thumbv7em", &["-march=armv7e-m"], &["-mfpu=fpv4-sp-d16"]),
    ("thumbv7m", &["-march=armv7-m"], &[]),
    ("thumbv8m.base", &["-march=armv8-m.base"], &[]),
    (
        "thumbv8m.main",
        &["-march=armv8-m.main"],
        &["-mfpu=fpv5-sp-d16"],
    ),
    ("armv7a", &["-march=armv7-a"], &["-mfpu=vfpv3-d16"]),
];

/// iOS' architecture, deployment target and SDK.
fn ios_flags(
    target: &str,
    env: &dyn Environment,
    push: &mut dyn FnMut(&str),
) -> Result<(), String> {
    let mut parts = target.split('-');
    let arch = parts.next().unwrap_or("");
    let variant = parts.nth(2);
    let unknown = || {
        format!("error: hostgen cannot choose a C++ compiler: unknown architecture for the iOS target {target}")
    };
    // (flags, SDK)
    let (arch_flags, sdk): (&[&str], &str) = match variant {
        Some("macabi") => match arch {
            "arm64e" | "arm64" | "aarch64" | "x86_64" => (&[], "macosx"),
            _ => return Err(unknown()),
        },
        Some("sim") => match arch {
            // One argument, as cc passes it.
            "arm64" | "aarch64" => (&["-arch arm64"], "iphonesimulator"),
            _ => return Err(unknown()),
        },
        _ => match arch {
            "arm" | "armv7" | "thumbv7" => (&["-arch", "armv7"], "iphoneos"),
            "armv7s" | "thumbv7s" => (&["-arch", "armv7s"], "iphoneos"),
            "arm64e" => (&["-arch", "arm64e"], "iphoneos"),
            "arm64" | "aarch64" => (&["-arch", "arm64"], "iphoneos"),
            "i386" | "i686" => (&["-m32"], "iphonesimulator"),
            "x86_64" => (&["-m64"], "iphonesimulator"),
            _ => return Err(unknown()),
        },
    };
    let version = env
        .plain("IPHONEOS_DEPLOYMENT_TARGET")
        .unwrap_or_else(|| "7.0".into());
    if sdk != "macosx" {
        for f in arch_flags {
            push(f);
        }
        let kind = if sdk == "iphoneos" {
            "iphoneos"
        } else {
            "ios-simulator"
        };
        push(&format!("-m{kind}-version-min={version}"));
    }
    let root = env.apple_sdk_root(sdk).ok_or_else(|| {
        format!(
            "error: hostgen cannot find the {sdk} SDK (`xcrun --show-sdk-path --sdk {sdk}` failed)"
        )
    })?;
    push("-isysroot");
    push(&root);
    push("-fembed-bitcode");
    Ok(())
}

#[cfg(test)]
mod tests {
    use super::*;

    const LINUX: &str = "x86_64-unknown-linux-gnu";
    const MAC: &str = "aarch64-apple-darwin";

    /// Variables (by base name), existing paths, programs on `PATH` (by
    /// directory, in `PATH`'s order) and an SDK root for every SDK.
    #[derive(Default)]
    struct Fake {
        vars: Vec<(&'static str, &'static str)>,
        paths: Vec<&'static str>,
        path_dirs: Vec<Vec<&'static str>>,
    }

    impl Environment for Fake {
        fn var(&self, base: &str) -> Option<String> {
            self.plain(base)
        }
        fn plain(&self, name: &str) -> Option<String> {
            self.vars
                .iter()
                .find(|(k, _)| *k == name)
                .map(|(_, v)| v.to_string())
        }
        fn exists(&self, path: &str) -> bool {
            self.paths.contains(&path)
        }
        fn on_path(&self, program: &str) -> Option<usize> {
            self.path_dirs.iter().position(|d| d.contains(&program))
        }
        fn apple_sdk_root(&self, sdk: &str) -> Option<String> {
            Some(format!("/sdk/{sdk}"))
        }
    }

    fn fake(vars: &[(&'static str, &'static str)], on_path: &[&'static str]) -> Fake {
        Fake {
            vars: vars.to_vec(),
            path_dirs: on_path.iter().map(|p| vec![*p]).collect(),
            ..Fake::default()
        }
    }

    /// The invocation as one line: program, lead words, `|`, flags.
    fn line(build: &Build, env: &Fake) -> String {
        match compiler(build, env) {
            Ok(c) => {
                let mut words = vec![c.program];
                words.extend(c.lead);
                words.push("|".into());
                words.extend(c.flags);
                words.join(" ")
            }
            Err(e) => e,
        }
    }

    const SECTIONS: &str = "-ffunction-sections -fdata-sections";

    #[test]
    fn compiler_and_flags_by_target_and_settings() {
        type Case = (
            &'static str,                            // target
            &'static str,                            // host
            &'static str,                            // opt level
            bool,                                    // debug
            &'static [(&'static str, &'static str)], // variables
            &'static [&'static str],                 // programs on PATH
            String,                                  // program, lead | flags
        );
        let s = SECTIONS;
        let cases: Vec<Case> = vec![
            // Native Linux: the flags every plug-in build got so far.
            (LINUX, LINUX, "2", false, &[], &[], format!("c++ | -O2 {s} -fPIC -m64")),
            (LINUX, LINUX, "3", true, &[], &[],
             format!("c++ | -O3 {s} -fPIC -g -fno-omit-frame-pointer -m64")),
            // -Oz is clang's alone.
            (LINUX, LINUX, "z", false, &[], &[], format!("c++ | -Os {s} -fPIC -m64")),
            (LINUX, LINUX, "z", false, &[("CXX", "clang++")], &[],
             format!("clang++ | -Oz {s} -fPIC --target={LINUX}")),
            (LINUX, LINUX, "s", false, &[("CXX", "clang++-14")], &[],
             format!("clang++-14 | -Os {s} -fPIC --target={LINUX}")),
            // CXXFLAGS come last, split at blanks of any kind.
            (LINUX, LINUX, "2", false, &[("CXXFLAGS", " -O1\t-DX=1 \n-Wall ")], &[],
             format!("c++ | -O2 {s} -fPIC -m64 -O1 -DX=1 -Wall")),
            // Any value of CRATE_CC_NO_DEFAULTS, even empty, drops the defaults.
            (LINUX, LINUX, "2", true, &[("CRATE_CC_NO_DEFAULTS", ""), ("CXXFLAGS", "-O1")], &[],
             "c++ | -O1".into()),
            (LINUX, LINUX, "2", false, &[("CRATE_CC_NO_DEFAULTS", "0")], &[], "c++ |".into()),
            // A wrapper runs the compiler; words after the compiler lead the flags.
            (LINUX, LINUX, "2", false, &[("CXX", "ccache g++ -m32")], &[],
             format!("ccache g++ -m32 | -O2 {s} -fPIC -m64")),
            (LINUX, LINUX, "2", false, &[("CXX", "/usr/bin/distcc clang++")], &[],
             format!("/usr/bin/distcc clang++ | -O2 {s} -fPIC --target={LINUX}")),
            // A wrapper alone is the compiler.
            (LINUX, LINUX, "2", false, &[("CXX", "ccache")], &[],
             format!("ccache | -O2 {s} -fPIC -m64")),
            // A blank CXX is no CXX.
            (LINUX, LINUX, "2", false, &[("CXX", "  ")], &[], format!("c++ | -O2 {s} -fPIC -m64")),
            // RUSTC_WRAPPER serves C++ when it is sccache or cachepot, and
            // only where CXX names no wrapper.
            (LINUX, LINUX, "2", false, &[("RUSTC_WRAPPER", "/opt/bin/sccache")], &[],
             format!("/opt/bin/sccache c++ | -O2 {s} -fPIC -m64")),
            (LINUX, LINUX, "2", false, &[("RUSTC_WRAPPER", "cachepot"), ("CXX", "g++")], &[],
             format!("cachepot g++ | -O2 {s} -fPIC -m64")),
            (LINUX, LINUX, "2", false, &[("RUSTC_WRAPPER", "sccache"), ("CXX", "ccache g++")], &[],
             format!("ccache g++ | -O2 {s} -fPIC -m64")),
            (LINUX, LINUX, "2", false, &[("RUSTC_WRAPPER", "my-wrapper")], &[],
             format!("c++ | -O2 {s} -fPIC -m64")),
            // crt-static asks GNU drivers for -static.
            (LINUX, LINUX, "2", false, &[("CARGO_CFG_TARGET_FEATURE", "fxsr,crt-static,sse")], &[],
             format!("c++ | -O2 {s} -fPIC -m64 -static")),
            // Cross targets: the GNU prefix's compiler; Windows has no -fPIC.
            ("x86_64-pc-windows-gnu", LINUX, "2", false, &[], &[],
             format!("x86_64-w64-mingw32-g++ | -O2 {s} -m64")),
            ("i686-pc-windows-gnu", LINUX, "2", false, &[], &[],
             format!("i686-w64-mingw32-g++ | -O2 {s} -m32")),
            ("aarch64-unknown-linux-gnu", LINUX, "2", false, &[], &[],
             format!("aarch64-linux-gnu-g++ | -O2 {s} -fPIC")),
            ("aarch64-unknown-linux-gnu", LINUX, "2", false, &[("CROSS_COMPILE", "aarch64-none-linux-gnu--")], &[],
             format!("aarch64-none-linux-gnu-g++ | -O2 {s} -fPIC")),
            // A target without a known prefix: the native name.
            ("x86_64-unknown-freebsd", LINUX, "2", false, &[], &[], format!("c++ | -O2 {s} -fPIC -m64")),
            // i686: its own compiler if found, else multilib's x86_64 one,
            // else the first name.
            ("i686-unknown-linux-gnu", LINUX, "2", false, &[], &["x86_64-linux-gnu-g++"],
             format!("x86_64-linux-gnu-g++ | -O2 {s} -fPIC -m32 -march=i686")),
            ("i686-unknown-linux-gnu", LINUX, "2", false, &[], &["x86_64-linux-gnu-g++", "i686-linux-gnu-g++"],
             format!("x86_64-linux-gnu-g++ | -O2 {s} -fPIC -m32 -march=i686")),
            ("i686-unknown-linux-gnu", LINUX, "2", false, &[], &[],
             format!("i686-linux-gnu-g++ | -O2 {s} -fPIC -m32 -march=i686")),
            (LINUX, "aarch64-unknown-linux-gnu", "2", false, &[], &[],
             format!("x86_64-linux-gnu-g++ | -O2 {s} -fPIC -m64")),
            ("armv7-unknown-linux-gnueabihf", LINUX, "2", false, &[], &[],
             format!("arm-linux-gnueabihf-g++ | -O2 {s} -fPIC -march=armv7-a -mfpu=vfpv3-d16")),
            ("arm-unknown-linux-gnueabi", LINUX, "2", false, &[], &[],
             format!("arm-linux-gnueabi-g++ | -O2 {s} -fPIC -march=armv6 -marm -mfloat-abi=soft")),
            ("riscv64gc-unknown-linux-gnu", LINUX, "2", false, &[], &[],
             format!("riscv64-linux-gnu-g++ | -O2 {s} -fPIC -march=rv64gc -mabi=lp64d -mcmodel=medany")),
            ("riscv64gc-unknown-linux-gnu", LINUX, "2", false, &[("CXX", "clang++")], &[],
             format!("clang++ | -O2 {s} -fPIC --target=riscv64-unknown-linux-gnu")),
            ("thumbv7em-none-eabihf", LINUX, "s", false, &[], &[],
             format!("arm-none-eabi-g++ | -Os {s} -mthumb -mfloat-abi=hard -march=armv7e-m -mfpu=fpv4-sp-d16")),
            // Apple: `c++` is a GNU-style name to cc, which then adds -arch.
            (MAC, MAC, "2", false, &[], &[], format!("c++ | -O2 {s} -fPIC -arch arm64")),
            ("x86_64-apple-darwin", "x86_64-apple-darwin", "2", true, &[], &[],
             format!("c++ | -O2 {s} -fPIC -g -fno-omit-frame-pointer -m64 -arch x86_64")),
            (MAC, MAC, "2", false, &[("CXX", "clang++")], &[],
             format!("clang++ | -O2 {s} -fPIC --target=arm64-apple-darwin")),
            ("aarch64-apple-ios", MAC, "2", false, &[], &[],
             "clang++ | -O2 -fPIC --target=aarch64-apple-ios -arch arm64 -miphoneos-version-min=7.0 -isysroot /sdk/iphoneos -fembed-bitcode".into()),
            ("x86_64-apple-ios", MAC, "2", false, &[("IPHONEOS_DEPLOYMENT_TARGET", "12.0")], &[],
             "clang++ | -O2 -fPIC --target=x86_64-apple-ios -m64 -mios-simulator-version-min=12.0 -isysroot /sdk/iphonesimulator -fembed-bitcode".into()),
            ("riscv64-apple-ios", MAC, "2", false, &[], &[],
             "error: hostgen cannot choose a C++ compiler: unknown architecture for the iOS target riscv64-apple-ios".into()),
            // Solaris and illumos hosts: g++ natively.
            ("x86_64-unknown-illumos", "x86_64-unknown-illumos", "2", false, &[], &[],
             format!("g++ | -O2 {s} -fPIC -m64")),
            // Android: the NDK's standalone clang, else its GNU compiler,
            // else the target's clang++ (which takes --target itself).
            ("aarch64-linux-android", LINUX, "2", false, &[], &["aarch64-linux-android21-clang"],
             format!("aarch64-linux-android21-clang | -O2 -DANDROID {s} -fPIC")),
            ("armv7-linux-androideabi", LINUX, "2", false, &[], &["arm-linux-androideabi-g++"],
             format!("arm-linux-androideabi-g++ | -O2 {s} -fPIC -march=armv7-a -mthumb -mfpu=vfpv3-d16 -mfloat-abi=softfp")),
            ("aarch64-linux-android", "aarch64-linux-android", "2", false, &[], &[],
             format!("aarch64-linux-android-clang++ | -O2 -DANDROID {s} -fPIC")),
            ("wasm32-unknown-emscripten", LINUX, "2", false, &[("RUSTC_WRAPPER", "sccache")], &[],
             format!("em++ | -O2 {s} -fPIC")),
            ("wasm32-wasi", LINUX, "2", false, &[], &[],
             format!("clang | -O2 {s} -fPIC --target=wasm32-wasi")),
            // MSVC-style drivers named by CXX.
            ("x86_64-pc-windows-msvc", LINUX, "2", true, &[("CXX", "clang-cl")], &[],
             "clang-cl | -nologo -MD -O2 -Z7 -Brepro -m64".into()),
            ("i686-pc-windows-msvc", LINUX, "z", false,
             &[("CXX", "clang --driver-mode=cl"), ("CARGO_CFG_TARGET_FEATURE", "crt-static")], &[],
             "clang --driver-mode=cl | -nologo -MT -O1 -Brepro -m32 -arch:IA32".into()),
            ("aarch64-pc-windows-msvc", LINUX, "3", false, &[("CXX", "cl.exe")], &[],
             "cl.exe | -nologo -MD -O2 -Brepro".into()),
            ("thumbv7a-pc-windows-msvc", LINUX, "2", false, &[("CXX", "clang-cl")], &[],
             "clang-cl | -nologo -MD -O2 -Brepro --target=thumbv7a-pc-windows-msvc -D_ARM_WINAPI_PARTITION_DESKTOP_SDK_AVAILABLE=1".into()),
        ];
        for (target, host, opt_level, debug, vars, on_path, want) in &cases {
            let build = Build {
                target,
                host,
                opt_level,
                debug: *debug,
            };
            assert_eq!(
                line(&build, &fake(vars, on_path)),
                *want,
                "{target} on {host}, -O{opt_level}, debug {debug}, {vars:?}, on PATH {on_path:?}"
            );
        }
    }

    #[test]
    fn an_existing_path_in_cxx_is_taken_whole() {
        let env = Fake {
            vars: vec![("CXX", "/opt/my tools/g++ "), ("RUSTC_WRAPPER", "sccache")],
            paths: vec!["/opt/my tools/g++ "],
            ..Fake::default()
        };
        let build = Build {
            target: LINUX,
            host: LINUX,
            opt_level: "2",
            debug: false,
        };
        let c = compiler(&build, &env).unwrap();
        assert_eq!(
            (c.program.as_str(), c.lead.len(), c.family),
            ("/opt/my tools/g++", 0, Family::Gnu)
        );
    }

    #[test]
    fn driver_kind_from_the_file_name() {
        for (name, mode, want) in [
            ("g++", None, Family::Gnu),
            ("x86_64-w64-mingw32-g++", None, Family::Gnu),
            ("clang++-14", None, Family::Clang),
            ("aarch64-linux-android21-clang", None, Family::Clang),
            ("clang", Some("cl"), Family::Msvc { clang_cl: true }),
            ("clang-cl.exe", None, Family::Msvc { clang_cl: true }),
            ("cl.exe", None, Family::Msvc { clang_cl: false }),
            ("cl", None, Family::Msvc { clang_cl: false }),
            ("", None, Family::Gnu),
        ] {
            assert_eq!(family(name, mode), want, "{name} {mode:?}");
        }
    }

    #[test]
    fn archiver_by_target() {
        let mingw_ar = ["x86_64-w64-mingw32-ar"];
        for (target, host, on_path, vars, want) in [
            (LINUX, LINUX, &[][..], &[][..], "ar"),
            // A cross prefix's archiver only when it is there.
            (
                "x86_64-pc-windows-gnu",
                LINUX,
                &mingw_ar[..],
                &[][..],
                "x86_64-w64-mingw32-ar",
            ),
            ("x86_64-pc-windows-gnu", LINUX, &[][..], &[][..], "ar"),
            (
                "aarch64-unknown-linux-gnu",
                LINUX,
                &["my-ar"][..],
                &[("CROSS_COMPILE", "my-")][..],
                "my-ar",
            ),
            (
                "armv7-linux-androideabi",
                LINUX,
                &[][..],
                &[][..],
                "arm-linux-androideabi-ar",
            ),
            ("wasm32-unknown-emscripten", LINUX, &[][..], &[][..], "emar"),
            (
                "x86_64-unknown-illumos",
                "x86_64-unknown-illumos",
                &[][..],
                &[][..],
                "gar",
            ),
        ] {
            let build = Build {
                target,
                host,
                opt_level: "2",
                debug: false,
            };
            assert_eq!(
                default_archiver(&build, &fake(vars, on_path)),
                want,
                "{target} on {host}"
            );
        }
    }
}
