// `hostgen check`, run as a process: summaries, failures, usage, and the
// time it takes on a large description.
#if !defined(_WIN32)
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

extern char** environ;

namespace hostgen {
namespace {

using testing_support::TempDir;

const std::string kData = std::string(HOSTGEN_SOURCE_DIR) + "/tests/data/description";

struct Outcome {
  int code = -1;
  std::string out;
  std::string err;
};

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Runs `program` with `args`, with CARGO_MANIFEST_DIR set to `manifest_dir`
// or removed from the environment when it is nullopt.
Outcome run_program(const std::string& program, const std::vector<std::string>& args,
                    const std::optional<std::string>& manifest_dir = std::nullopt) {
  TempDir tmp;
  const std::string out_path = (tmp.path() / "out").string();
  const std::string err_path = (tmp.path() / "err").string();

  std::vector<std::string> env_strings;
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::strncmp(*e, "CARGO_MANIFEST_DIR=", 19) != 0) env_strings.emplace_back(*e);
  }
  if (manifest_dir) env_strings.push_back("CARGO_MANIFEST_DIR=" + *manifest_dir);
  std::vector<char*> envp;
  for (auto& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> argv_strings = {program};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& s : argv_strings) argv.push_back(s.data());
  argv.push_back(nullptr);

  pid_t pid = ::fork();
  if (pid == 0) {
    int in = ::open("/dev/null", O_RDONLY);
    int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  Outcome r;
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) {
    ADD_FAILURE() << "cannot run " << program;
    return r;
  }
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.out = slurp(out_path);
  r.err = slurp(err_path);
  return r;
}

Outcome check(const std::vector<std::string>& args,
              const std::optional<std::string>& manifest_dir = std::nullopt) {
  std::vector<std::string> all = {"check"};
  all.insert(all.end(), args.begin(), args.end());
  return run_program(HOSTGEN_CLI_PATH, all, manifest_dir);
}

TEST(CheckCli, PrintsSummaryOfValidDescriptions) {
  struct Case {
    std::vector<std::string> args;
    std::optional<std::string> env;
    std::string out;
  };
  const std::vector<Case> cases = {
      // Value types: distinct texts among argument and return types.
      {{kData + "/valid.json"},
       std::nullopt,
       kData + "/valid.json: 3 modules, 3 functions, 6 value types\n"},
      {{kData + "/array_form.json"},
       std::nullopt,
       kData + "/array_form.json: 1 module, 1 function, 2 value types\n"},
      {{kData + "/empty_modules.json"},
       std::nullopt,
       kData + "/empty_modules.json: 0 modules, 0 functions, 0 value types\n"},
      // Relative paths: against the variable, or --manifest-dir in its place.
      {{"valid.json"}, kData, "valid.json: 3 modules, 3 functions, 6 value types\n"},
      {{"--manifest-dir", kData, "valid.json"},
       std::nullopt,
       "valid.json: 3 modules, 3 functions, 6 value types\n"},
      {{"valid.json", "--manifest-dir=" + kData},
       "/nonexistent",
       "valid.json: 3 modules, 3 functions, 6 value types\n"},
  };
  for (const Case& c : cases) {
    Outcome r = check(c.args, c.env);
    EXPECT_EQ(r.code, 0) << c.args.back() << "\n" << r.err;
    EXPECT_EQ(r.out, c.out);
    // valid.json carries members the loader skips: warnings, not errors.
    if (c.out.find("valid.json") != std::string::npos) {
      EXPECT_NE(r.err.find("warning: unknown member \"comment\" in a Root is ignored"),
                std::string::npos)
          << r.err;
      EXPECT_EQ(r.err.find("error"), std::string::npos) << r.err;
    } else {
      EXPECT_EQ(r.err, "");
    }
  }
  // Warnings fail the check only when asked to.
  EXPECT_EQ(check({"--deny-warnings", kData + "/valid.json"}).code, 1);
  EXPECT_EQ(check({"--deny-warnings", kData + "/array_form.json"}).code, 0);
}

TEST(CheckCli, ReportsTheLoadersMessage) {
  Outcome r = check({"--manifest-dir", kData, "null.json"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "error: error parsing file 'null.json': invalid type: null, expected struct Root at "
            "line 1 column 4\n"
            " --> null.json:1:4\n"
            "  |\n"
            "1 | null\n"
            "  |    ^\n");

  r = check({"--manifest-dir", kData, "nope.json"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err,
            "error: error reading file 'nope.json': No such file or directory (os error 2)\n");

  r = check({kData});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "error: error parsing file '" + kData + "': Is a directory (os error 21)\n");
}

// Every path is checked and reported, in order; one bad path makes the exit
// status 1 but does not hide the others' summaries.
TEST(CheckCli, SeveralPathsEachReported) {
  Outcome r = check({"--manifest-dir", kData, "valid.json", "nope.json", "empty_modules.json"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out,
            "valid.json: 3 modules, 3 functions, 6 value types\n"
            "empty_modules.json: 0 modules, 0 functions, 0 value types\n");
  // After valid.json's warnings, the one error.
  const std::string nope =
      "error: error reading file 'nope.json': No such file or directory (os error 2)\n";
  EXPECT_EQ(r.err.find("error"), r.err.size() - nope.size()) << r.err;
  EXPECT_EQ(r.err.substr(r.err.size() - nope.size()), nope);

  r = check({"--manifest-dir", kData, "valid.json", "array_form.json"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out,
            "valid.json: 3 modules, 3 functions, 6 value types\n"
            "array_form.json: 1 module, 1 function, 2 value types\n");
}

// Outside cargo, without --manifest-dir, relative paths are taken from the
// current directory; `--` lets a path start with `-`.
TEST(CheckCli, RelativePathOutsideCargoIsFromTheCurrentDirectory) {
  TempDir dir;
  dir.write("-odd.json", "{\"modules\": []}");
  testing_support::ShellResult r = testing_support::run_shell(
      "cd " + testing_support::shell_quote(dir.path().string()) + " && env -u CARGO_MANIFEST_DIR " +
      HOSTGEN_CLI_PATH + " check -- -odd.json");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output, "-odd.json: 0 modules, 0 functions, 0 value types\n");

  r = testing_support::run_shell("cd " + testing_support::shell_quote(HOSTGEN_SOURCE_DIR) +
                                 " && env -u CARGO_MANIFEST_DIR " + HOSTGEN_CLI_PATH +
                                 " check examples/env.json");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output.rfind("examples/env.json: ", 0), 0u) << r.output;
}

TEST(CheckCli, UsageErrors) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {}, {"--frob", "a.json"}, {"a.json", "--manifest-dir"}, {"--deny-warnings=yes"}}) {
    Outcome r = check(args);
    EXPECT_EQ(r.code, 2) << (args.empty() ? "(no arguments)" : args.back());
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("hostgen check [OPTIONS] PATH..."), std::string::npos) << r.err;
  }
  Outcome help = check({"--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_NE(help.out.find("hostgen check [OPTIONS] PATH..."), std::string::npos);
}

// `--message-format json`: every line on stderr is one JSON object with the
// documented fields, their types, and the same facts as the text form.
TEST(CheckCli, JsonDiagnosticsParseAsJsonLines) {
  const std::string enumeration = std::string(HOSTGEN_SOURCE_DIR) + "/tests/data/enumeration";
  // Prints level, code, file, line, column, offset and message of each
  // line, and fails on a line that is not an object with exactly the fields.
  const std::string reader =
      "import json, sys\n"
      "fields = {'level': str, 'code': str, 'message': str, 'file': str, 'line': int,\n"
      "          'column': int, 'offset': int, 'notes': list}\n"
      "for text in sys.stdin:\n"
      "    d = json.loads(text)\n"
      "    assert set(d) == set(fields), sorted(d)\n"
      "    for k, t in fields.items():\n"
      "        assert d[k] is None and k in ('line', 'column', 'offset') or isinstance(d[k], t), "
      "k\n"
      "    print(d['level'], d['code'], d['file'], d['line'], d['column'], d['offset'],\n"
      "          d['message'].split(':')[0])\n";
  TempDir dir;
  const std::string script = dir.write("read.py", reader);
  const std::string checks =
      std::string(HOSTGEN_CLI_PATH) + " check --message-format json --manifest-dir " +
      testing_support::shell_quote(enumeration) +
      " violations.json nope.json --manifest-dir=" + testing_support::shell_quote(kData) +
      " null.json";
  testing_support::ShellResult r =
      testing_support::run_shell(checks + " 2>&1 >/dev/null | python3 " + script);
  EXPECT_EQ(r.status, 0) << r.output;
  // The last --manifest-dir holds for every path: violations.json is not
  // found there.
  EXPECT_EQ(r.output,
            "error read violations.json None None None error reading file 'violations.json'\n"
            "error read nope.json None None None error reading file 'nope.json'\n"
            "error parse null.json 1 4 3 error parsing file 'null.json'\n");

  r = testing_support::run_shell(std::string(HOSTGEN_CLI_PATH) +
                                 " check --message-format json --manifest-dir " +
                                 testing_support::shell_quote(enumeration) +
                                 " violations.json 2>&1 >/dev/null | python3 " + script);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output,
            "error export-name violations.json 8 18 177 unexpected host function export-name in "
            "'violations.json'\n"
            "error export-name violations.json 16 18 449 duplicate host function export-name in "
            "'violations.json'\n"
            "error export-name violations.json 17 20 525 unexpected host function export-name in "
            "'violations.json'\n");
}

// The exit statuses: 0 clean, 1 errors found, 2 usage error or output that
// fails, 101 a panic.
TEST(CheckCli, ExitStatuses) {
  const std::string cli = HOSTGEN_CLI_PATH;
  struct Case {
    std::string command;
    int status;
  };
  const Case cases[] = {
      {cli + " check " + kData + "/valid.json", 0},
      {cli + " check " + kData + "/valid.json " + kData + "/null.json", 1},
      {cli + " check --bogus " + kData + "/valid.json", 2},
      {cli + " check " + kData + "/valid.json >/dev/full", 2},
      // A manifest directory that is not Unicode panics, as in the compiler.
      {"CARGO_MANIFEST_DIR=$(printf '\\377') " + cli + " check valid.json", 101},
  };
  for (const Case& c : cases) {
    testing_support::ShellResult r = testing_support::run_shell(c.command);
    EXPECT_EQ(r.status, c.status) << c.command << "\n" << r.output;
  }
}

// On a terminal (a pseudo-terminal made by `script`) diagnostics are
// coloured unless NO_COLOR is set, TERM is dumb or --color never is given.
TEST(CheckCli, ColourOnATerminal) {
  if (testing_support::run_shell("command -v script >/dev/null").status != 0) {
    GTEST_SKIP() << "script (util-linux) is not installed";
  }
  struct Case {
    std::string environment;
    std::string options;
    bool coloured;
  };
  const Case cases[] = {
      {"TERM=xterm", "", true},
      {"TERM=xterm NO_COLOR=1", "", false},
      {"TERM=xterm NO_COLOR=", "", true},
      {"TERM=dumb", "", false},
      {"TERM=xterm", "--color never", false},
      {"TERM=dumb NO_COLOR=1", "--color always", true},
  };
  for (const Case& c : cases) {
    const std::string inner = "env -u CARGO_MANIFEST_DIR " + c.environment + " " +
                              HOSTGEN_CLI_PATH + " check " + c.options + " /nonexistent.json";
    testing_support::ShellResult r = testing_support::run_shell(
        "script -qec " + testing_support::shell_quote(inner) + " /dev/null </dev/null");
    EXPECT_EQ(r.status, 1) << inner << "\n" << r.output;
    EXPECT_EQ(r.output.find("error reading file '/nonexistent.json'") != std::string::npos, true)
        << r.output;
    EXPECT_EQ(r.output.find("\x1b[1;31merror\x1b[0m") != std::string::npos, c.coloured)
        << inner << "\n"
        << r.output;
  }
}

// A description of 100,000 functions, made by the committed generator.
// A description of 100,000 functions checks in one pass. Its speed is
// measured by the benchmarks (bench/run.sh); the bound here only catches a
// hang or a quadratic path, never a slow machine.
TEST(CheckCli, LargeDescriptionChecks) {
  TempDir dir;
  const std::string path = (dir.path() / "big.json").string();
  Outcome gen = run_program(
      "/usr/bin/env", {"python3", std::string(HOSTGEN_SOURCE_DIR) + "/tools/gen_description.py",
                       "--functions", "100000", "--out", path});
  ASSERT_EQ(gen.code, 0) << gen.err;

  auto start = std::chrono::steady_clock::now();
  Outcome r = check({path});
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out.rfind(path + ": 34 modules, 100000 functions, ", 0), 0u) << r.out;
  EXPECT_LT(seconds, 60.0);
}

}  // namespace
}  // namespace hostgen

#else

#include "test_support.h"

TEST(CheckCli, NeedsPosix) {
  HOSTGEN_SKIP_WITHOUT_POSIX("fork and POSIX descriptors");
}

#endif
