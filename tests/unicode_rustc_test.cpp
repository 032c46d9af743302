// Checks the engine's Unicode tables against the installed Rust compiler:
// `{:?}` of every code point, and identifier characters at both edges of
// every run the tables hold.
#if !defined(_WIN32)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"
#include "tokens/ident.h"

namespace hostgen {
namespace {

using testing_support::ShellResult;

ShellResult run(const std::string& command) {
  return testing_support::run_shell(command, false);
}

bool have_rustc() {
  return run("rustc --version >/dev/null 2>&1").status == 0;
}

std::string utf8(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    s.push_back(static_cast<char>(0xC0 | (c >> 6)));
    s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    s.push_back(static_cast<char>(0xE0 | (c >> 12)));
    s.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    s.push_back(static_cast<char>(0xF0 | (c >> 18)));
    s.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    s.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
  return s;
}

bool is_scalar(char32_t c) {
  return c < 0xD800 || (c > 0xDFFF && c <= 0x10FFFF);
}

// Compiles `source` with rustc into `dir` and gives its diagnostics (JSON,
// one a line) and exit status.
ShellResult compile(const testing_support::TempDir& dir, const std::string& name,
                    const std::string& source) {
  std::string file = dir.write(name + ".rs", source);
  return run("rustc --edition 2021 --error-format=json --crate-type lib --emit metadata -o " +
             (dir.path() / (name + ".rmeta")).string() + " " + file + " 2>&1");
}

TEST(UnicodeRustc, DebugStringOfEveryCodePointIsRusts) {
  if (!have_rustc()) GTEST_SKIP() << "rustc is not installed";
  testing_support::TempDir dir;
  // The program prints `{:?}` of a one-character string for each code
  // point, then a few strings of several characters.
  std::string source = dir.write("debug.rs", R"(use std::io::Write;
fn main() {
    let mut out = std::io::BufWriter::new(std::io::stdout().lock());
    for c in (0..=0x10FFFFu32).filter_map(char::from_u32) {
        writeln!(out, "{:?}", c.to_string()).unwrap();
    }
    for s in ["a\u{200d}b", "e\u{301}", "\u{301}e", "x\u{feff}\u{ad}\u{2028}\u{61c}\u{200e}\u{200f}",
              "\u{a0} \u{3000}", "\"\\\n\t\r\0'"] {
        writeln!(out, "{:?}", s).unwrap();
    }
}
)");
  std::string binary = (dir.path() / "debug").string();
  ShellResult compiled = run("rustc -O -o " + binary + " " + source + " 2>&1");
  ASSERT_EQ(compiled.status, 0) << compiled.output;
  ShellResult printed = run(binary);
  ASSERT_EQ(printed.status, 0);

  std::string want;
  want.reserve(printed.output.size());
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (is_scalar(c)) want += rust_debug_string(utf8(c)) + "\n";
  }
  for (const char* s : {"a\u200db", "e\u0301", "\u0301e", "x\uFEFF\u00AD\u2028\u061C\u200E\u200F",
                        "\u00A0 \u3000"}) {
    want += rust_debug_string(s) + "\n";
  }
  want += rust_debug_string(std::string("\"\\\n\t\r\0'", 7)) + "\n";
  // Line by line, so that a failure names the first few characters that differ.
  std::size_t a = 0, b = 0;
  int differences = 0;
  while (a < want.size() && b < printed.output.size() && differences < 10) {
    std::size_t ea = want.find('\n', a), eb = printed.output.find('\n', b);
    std::string ours = want.substr(a, ea - a), rusts = printed.output.substr(b, eb - b);
    if (ours != rusts) {
      ++differences;
      ADD_FAILURE() << "ours " << ours << " rust's " << rusts;
    }
    a = ea + 1;
    b = eb + 1;
  }
  EXPECT_EQ(want.size(), printed.output.size());
}

// One identifier a line, in a function body (shadowing keeps names apart
// that normalise to the same text).
std::string program(const std::vector<std::string>& names) {
  std::string s =
      "#![allow(uncommon_codepoints, non_snake_case, unused_variables, mixed_script_confusables,"
      " confusable_idents)]\npub fn f() {\n";
  for (const std::string& n : names) s += "    let " + n + " = 0u8;\n";
  return s + "}\n";
}

// Whitespace to the compiler: such a line says nothing about identifiers.
bool rust_whitespace(char32_t c) {
  return c == 0x85 || c == 0x200E || c == 0x200F || c == 0x2028 || c == 0x2029;
}

TEST(UnicodeRustc, IdentifierCharactersAreTheCompilers) {
  if (!have_rustc()) GTEST_SKIP() << "rustc is not installed";
  // The code points at both edges of each run of start (continue)
  // characters must be accepted as a name's first (later) character; the
  // ones just outside must not.
  std::vector<std::string> accepted, refused;
  for (int table = 0; table < 2; ++table) {
    auto in = [&](char32_t c) {
      return is_scalar(c) && (table == 0 ? is_xid_start(c) : is_xid_continue(c));
    };
    auto name = [&](char32_t c) { return table == 0 ? utf8(c) + "x" : "x" + utf8(c); };
    for (char32_t c = 0x80; c <= 0x10FFFF; ++c) {
      if (in(c) == in(c - 1)) continue;
      // `c` is the first inside a run or the first after one.
      char32_t inside = in(c) ? c : c - 1, outside = in(c) ? c - 1 : c;
      if (inside >= 0x80) accepted.push_back(name(inside));
      if (outside >= 0x80 && is_scalar(outside) && !rust_whitespace(outside)) {
        refused.push_back(name(outside));
      }
    }
  }
  // The characters new in the Unicode version the tables follow.
  for (const char* c : {"\U00010D4A", "\U00010940", "\U00011DB0", "\U00016EA0", "\U0001E6C0"}) {
    accepted.push_back(c);
  }
  testing_support::TempDir dir;
  ShellResult good = compile(dir, "accepted", program(accepted));
  EXPECT_EQ(good.status, 0) << good.output.substr(0, 4000);

  // Every refused line must have an error of its own.
  ShellResult bad = compile(dir, "refused", program(refused));
  EXPECT_NE(bad.status, 0);
  std::vector<bool> has_error(refused.size() + 3, false);
  for (std::size_t at = 0; (at = bad.output.find("\"line_start\":", at)) != std::string::npos;) {
    at += 13;
    std::size_t line = std::stoul(bad.output.substr(at, 10));
    if (line >= 3 && line - 3 < refused.size()) has_error[line - 3] = true;
  }
  // Some errors (an identifier with an emoji) come only when the rest
  // parses: a line without one in the whole is compiled alone.
  int missing = 0;
  for (std::size_t i = 0; i < refused.size() && missing < 10; ++i) {
    if (has_error[i]) continue;
    if (compile(dir, "alone", program({refused[i]})).status == 0) {
      ++missing;
      ADD_FAILURE() << "the compiler accepts " << refused[i] << ", the tables do not";
    }
  }
}

}  // namespace
}  // namespace hostgen

#else

#include "test_support.h"

TEST(UnicodeRustc, NeedsPosix) {
  HOSTGEN_SKIP_WITHOUT_POSIX("a POSIX shell to run rustc");
}

#endif
