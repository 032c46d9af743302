//! Checks, when the engine failed to compile, whether a C++ compiler runs
//! and compiles C++20 with the flags in use, so that a missing or too old
//! compiler, or flags it refuses, give one message saying what to do instead
//! of the errors of every engine chunk.

use std::fs;
use std::io;
use std::path::Path;

use crate::probe_report;
use crate::toolchain::Toolchain;

/// The language and library features of C++20 that the engine relies on.
const PROBE_SOURCE: &str = r#"// Written by hostgen's build script: does this compiler speak C++20?
#if !(__cplusplus >= 202002L || (defined(_MSVC_LANG) && _MSVC_LANG >= 202002L))
#error "C++20 is not enabled (hostgen-cxx20-probe)"
#endif
#include <bit>
#include <charconv>
#include <compare>
#include <concepts>
#include <span>
#include <string_view>

template <std::integral T>
constexpr T twice(T v) { return v * 2; }
consteval int forty_two() { return twice(21); }
struct Point {
  int x;
  int y;
  auto operator<=>(const Point&) const = default;
};
static_assert(forty_two() == 42);
static_assert(std::string_view("hostgen").starts_with("host"));

int hostgen_cxx20_probe(std::span<const char> digits) {
  Point a{.x = 1, .y = 2};
  int value = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return value + static_cast<int>(std::bit_width(4u)) + ((a <=> a) == 0);
}
"#;

/// What to tell the user when the probe fails, or `None` when it passes.
/// A probe that passed with the same command line is not run again.
pub fn check(toolchain: &Toolchain, out_dir: &Path) -> Option<String> {
    let dir = out_dir.join("cxx20-probe");
    let source = dir.join("probe.cpp");
    let object = dir.join(toolchain.object_name("probe"));
    let passed = dir.join("passed");
    let command_line = toolchain.command_line();
    if fs::read_to_string(&passed).ok().as_deref() == Some(command_line.as_str()) {
        return None;
    }
    if let Err(e) = fs::create_dir_all(&dir).and_then(|()| fs::write(&source, PROBE_SOURCE)) {
        return Some(format!(
            "error: hostgen's build script cannot write {}: {e}",
            source.display()
        ));
    }
    let mut command = toolchain.compile_command(&source, &object);
    match command.output() {
        Err(e) => Some(no_compiler(toolchain, &e)),
        Ok(output) if output.status.success() => {
            let _ = fs::write(&passed, &command_line);
            None
        }
        Ok(output) => {
            let text = format!(
                "{}{}",
                String::from_utf8_lossy(&output.stdout),
                String::from_utf8_lossy(&output.stderr)
            );
            let status = output.status.to_string();
            Some(probe_report::probe_failed(
                &probe_report::quoted(&command),
                &text,
                &status,
            ))
        }
    }
}

fn no_compiler(toolchain: &Toolchain, error: &io::Error) -> String {
    format!(
        "error: hostgen needs a C++20 compiler to build its engine, and none was found: \
         running `{}` failed: {error}\n\
         help: install one (Debian/Ubuntu: `apt install g++`; Fedora: `dnf install gcc-c++`; \
         macOS: `xcode-select --install`; Windows: the Visual Studio Build Tools with the \
         C++ workload, or MinGW-w64), or set CXX (or CXX_<target>, HOST_CXX) to its path",
        toolchain.program_name()
    )
}
