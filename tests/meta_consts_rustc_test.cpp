// Compiles the CLI's expansion of generate_env_meta_consts with rustc and
// checks the constants' values as a Rust program sees them.
#if !defined(_WIN32)
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "test_support.h"

namespace hostgen {
namespace {

using testing_support::read_file;
using testing_support::ShellResult;

// Standard output only: the tests parse what the programs print.
ShellResult run(const std::string& command) {
  return testing_support::run_shell(command, false);
}

TEST(MetaConstsRustc, ExpansionCompilesToTheExpectedConstants) {
  if (run("rustc --version >/dev/null 2>&1").status != 0) GTEST_SKIP() << "rustc is not installed";

  struct Case {
    const char* module;
    const char* input;  // no single quotes: it is passed in a single-quoted argument
    const char* want;   // the program's line for this module
  };
  const Case cases[] = {
      {"pre0", "ledger_protocol_version: 21, pre_release_version: 0,",
       "pre0 90194313216 [0, 0, 0, 0, 0, 0, 0, 21, 0, 0, 0, 0]"},
      {"hex_max", "ledger_protocol_version: 0x15, pre_release_version: 4294967295,",
       "hex_max 94489280511 [0, 0, 0, 0, 0, 0, 0, 21, 255, 255, 255, 255]"},
  };

  testing_support::TempDir dir;
  std::string program;
  std::string body;
  std::string want;
  for (const auto& c : cases) {
    ShellResult expanded =
        run(std::string(HOSTGEN_CLI_PATH) + " expand generate_env_meta_consts '" + c.input +
            "' 2>" + (dir.path() / "cli.log").string());
    ASSERT_EQ(expanded.status, 0) << c.input << "\n" << read_file(dir.path() / "cli.log");
    std::string file = dir.write(std::string(c.module) + ".rs", expanded.output);
    program += "mod " + std::string(c.module) + " {\n    include!(\"" + file + "\");\n}\n";
    // The declared types must be exactly these: a mismatch fails to compile.
    body += "    let v: u64 = " + std::string(c.module) + "::INTERFACE_VERSION;\n";
    body += "    let x: [u8; 12] = " + std::string(c.module) + "::XDR;\n";
    body += "    println!(\"" + std::string(c.module) + " {} {:?}\", v, x);\n";
    want += std::string(c.want) + "\n";
  }
  program += "fn main() {\n" + body + "}\n";
  std::string source = dir.write("main.rs", program);
  std::string binary = (dir.path() / "consts").string();

  ShellResult compiled = run("rustc --edition 2021 -o " + binary + " " + source + " 2>&1");
  ASSERT_EQ(compiled.status, 0) << compiled.output << "\nprogram:\n" << program;
  ShellResult printed = run(binary);
  ASSERT_EQ(printed.status, 0);
  EXPECT_EQ(printed.output, want);
}

}  // namespace
}  // namespace hostgen

#else

#include "test_support.h"

TEST(MetaConstsRustc, NeedsPosix) {
  HOSTGEN_SKIP_WITHOUT_POSIX("a POSIX shell to run rustc");
}

#endif
