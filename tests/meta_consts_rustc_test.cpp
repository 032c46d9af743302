// Compiles the CLI's expansion of generate_env_meta_consts with rustc and
// checks the constants' values as a Rust program sees them.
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

struct RunResult {
  int status = -1;  // exit code, or -1 when the command did not exit normally
  std::string out;
};

// Runs a shell command and collects its standard output.
RunResult run(const std::string& command) {
  RunResult r;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return r;
  std::array<char, 4096> buf{};
  std::size_t n = 0;
  while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) r.out.append(buf.data(), n);
  int status = ::pclose(pipe);
  if (WIFEXITED(status)) r.status = WEXITSTATUS(status);
  return r;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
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
    RunResult expanded = run(std::string(HOSTGEN_CLI_PATH) + " expand generate_env_meta_consts '" +
                             c.input + "' 2>" + (dir.path() / "cli.log").string());
    ASSERT_EQ(expanded.status, 0) << c.input << "\n" << read_file(dir.path() / "cli.log");
    std::string file = dir.write(std::string(c.module) + ".rs", expanded.out);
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

  RunResult compiled = run("rustc --edition 2021 -o " + binary + " " + source + " 2>&1");
  ASSERT_EQ(compiled.status, 0) << compiled.out << "\nprogram:\n" << program;
  RunResult printed = run(binary);
  ASSERT_EQ(printed.status, 0);
  EXPECT_EQ(printed.out, want);
}

}  // namespace
}  // namespace hostgen
