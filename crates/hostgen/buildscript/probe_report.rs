//! What the build script says when its C++20 probe fails: which kind of
//! failure it is, and the compiler's command line as the compiler got it.
//! Plain functions, so that they can be tested without a build.

use std::process::Command;

/// The program and each argument quoted, as the compiler receives them, so
/// that a flag split at a blank shows as the pieces it became.
pub fn quoted(command: &Command) -> String {
    let mut line = format!("{:?}", command.get_program().to_string_lossy());
    for a in command.get_args() {
        line.push_str(&format!(" {:?}", a.to_string_lossy()));
    }
    line
}

/// The marker of the probe's `#error`: the compiler runs but compiles an
/// older standard with these flags.
const OLD_STANDARD: &str = "hostgen-cxx20-probe";

/// True when the compiler's output says that the failure is the language
/// standard: the probe's marker, a complaint about the C++20 option, or an
/// error in the probe's own text (a C++20 feature or header it lacks).
/// Anything else, such as an argument it cannot make sense of, is the flags.
pub fn fails_on_standard(output: &str) -> bool {
    if output.contains(OLD_STANDARD) {
        return true;
    }
    for line in output.lines() {
        let l = line.to_ascii_lowercase();
        if l.contains("c++20") || l.contains("c++2a") || l.contains("probe.cpp") {
            return true;
        }
    }
    false
}

pub fn probe_failed(command: &str, output: &str, status: &str) -> String {
    const SHOWN: usize = 12;
    // An older standard is said by the marker line alone; anything else (a
    // missing C++20 library feature, a rejected flag) by the compiler's first
    // lines.
    let marked = output.contains(OLD_STANDARD);
    let mut shown = String::new();
    let mut count = 0;
    for line in output.lines() {
        if marked && !line.contains(OLD_STANDARD) {
            continue;
        }
        if count < SHOWN {
            if count > 0 {
                shown.push('\n');
            }
            shown.push_str("  | ");
            shown.push_str(line);
        }
        count += 1;
    }
    if count > SHOWN {
        shown.push_str(&format!("\n  | ({} more lines)", count - SHOWN));
    }
    if fails_on_standard(output) {
        format!(
            "error: hostgen's engine needs C++20, and the C++ compiler cannot compile a C++20 \
             test file ({status}):\n  {command}\n{shown}\n\
             help: use GCC 12, clang 14, Apple clang 14, MSVC 2019 16.11 or newer (set CXX or \
             CXX_<target> to it), and drop flags that select an older standard (such as \
             `-std=c++17` in CXXFLAGS or CXXFLAGS_<target>)"
        )
    } else {
        format!(
            "error: the C++ compiler cannot compile a test file with the flags in use \
             ({status}); each argument as it received it:\n  {command}\n{shown}\n\
             help: CXXFLAGS (and CXXFLAGS_<target>, HOST_CXXFLAGS) are split at blanks, \
             quotes included, so no flag can hold a blank; check the flags above"
        )
    }
}

#[cfg(test)]
mod tests {
    use super::*;

    #[test]
    fn which_failures_are_the_standard() {
        let cases = [
            (
                "probe.cpp:2:2: error: #error \"C++20 is not enabled (hostgen-cxx20-probe)\"",
                true,
            ),
            (
                "g++: error: unrecognized command-line option '-std=c++20'",
                true,
            ),
            ("error: invalid value 'c++20' in '-std=c++20'", true),
            (
                "/out/cxx20-probe/probe.cpp:5:10: fatal error: span: No such file or directory",
                true,
            ),
            ("g++: error: b\": No such file or directory", false),
            (
                "cc1plus: error: unrecognized command-line option '-fbogus'",
                false,
            ),
        ];
        for (output, want) in cases {
            assert_eq!(fails_on_standard(output), want, "{output}");
        }
    }

    #[test]
    fn the_report_shows_the_compilers_first_lines() {
        let long: String = (1..=14).map(|n| format!("line {n}\n")).collect();
        let report = probe_failed("\"c++\"", &long, "exit status: 1");
        assert!(
            report.contains("  | line 1\n")
                && report.contains("  | line 12\n  | (2 more lines)\n")
                && !report.contains("line 13"),
            "{report}"
        );
        // With the marker, only its lines, and the standard's help.
        let old = "probe.cpp:2:2: error: #error \"C++20 is not enabled (hostgen-cxx20-probe)\"\n\
                   2 | #error \"C++20 is not enabled (hostgen-cxx20-probe)\"\n\
                   compilation terminated.\n";
        let report = probe_failed("\"c++\"", old, "exit status: 1");
        assert!(
            report.contains("(hostgen-cxx20-probe)\"\n  | 2 | #error")
                && !report.contains("terminated")
                && report.contains("help: use GCC 12"),
            "{report}"
        );
    }

    #[test]
    fn arguments_are_shown_quoted_one_by_one() {
        let mut cmd = Command::new("c++");
        cmd.args(["-DX=\"a", "b\"", "-Wall"]);
        assert_eq!(quoted(&cmd), r#""c++" "-DX=\"a" "b\"" "-Wall""#);
    }
}
