// `hostgen check`, run as a process: summaries, failures, usage, and the
// time it takes on a large description.
#if !defined(_WIN32)
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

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
      // Only the warnings that the test macros' fixed calls need functions
      // these descriptions lack.
      EXPECT_EQ(r.err.find("error"), std::string::npos) << r.err;
    }
  }
  // Warnings fail the check only when asked to.
  EXPECT_EQ(check({"--deny-warnings", kData + "/valid.json"}).code, 1);
  const std::string clean = std::string(HOSTGEN_SOURCE_DIR) + "/tests/data/check/clean.json";
  EXPECT_EQ(check({"--deny-warnings", clean}).code, 0);
}

TEST(CheckCli, ReportsTheLoadersMessage) {
  Outcome r = check({"--manifest-dir", kData, "null.json"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "");
  // The place is given once, by the "-->" line; the file is named there.
  EXPECT_EQ(r.err,
            "error: invalid type: null, expected struct Root\n"
            " --> null.json:1:4\n"
            "  |\n"
            "1 | null\n"
            "  |    ^\n");

  r = check({"--manifest-dir", kData, "nope.json"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "error: cannot read 'nope.json': No such file or directory (os error 2)\n");

  r = check({kData});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err.rfind("error: cannot ", 0), 0u) << r.err;
  EXPECT_NE(r.err.find(" '" + kData + "': Is a directory (os error 21)\n"), std::string::npos)
      << r.err;
}

// Every path is checked and reported, in order; one bad path makes the exit
// status 1 but does not hide the others' summaries.
TEST(CheckCli, SeveralPathsEachReported) {
  Outcome r = check({"--manifest-dir", kData, "valid.json", "nope.json", "empty_modules.json"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out,
            "valid.json: 3 modules, 3 functions, 6 value types\n"
            "empty_modules.json: 0 modules, 0 functions, 0 value types\n");
  // Between the others' warnings, the one error.
  const std::string nope =
      "error: cannot read 'nope.json': No such file or directory (os error 2)\n";
  EXPECT_NE(r.err.find("\n" + nope), std::string::npos) << r.err;
  EXPECT_EQ(r.err.rfind("error: "), r.err.find("\n" + nope) + 1) << r.err;
  EXPECT_EQ(r.err.find("error: "), r.err.rfind("error: ")) << r.err;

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
  EXPECT_NE(r.output.find("-odd.json: 0 modules, 0 functions, 0 value types\n"), std::string::npos)
      << r.output;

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

// `--message-format json`: every line on either stream is one JSON object:
// diagnostics in rustc's shape on stderr (the fields' types checked here; a
// consumer of rustc's messages reads them in tests/rustc_json/), summaries on
// stdout.
TEST(CheckCli, JsonOutputIsJsonLinesOnBothStreams) {
  const std::string enumeration = std::string(HOSTGEN_SOURCE_DIR) + "/tests/data/enumeration";
  // Prints one line per object: a diagnostic's level, code, primary file,
  // line, column, byte range and message; a summary's counts. Fails on a
  // line that is no object of either shape.
  const std::string reader =
      "import json, sys\n"
      "span_fields = {'file_name': str, 'byte_start': int, 'byte_end': int,\n"
      "               'line_start': int, 'line_end': int, 'column_start': int,\n"
      "               'column_end': int, 'is_primary': bool, 'text': list}\n"
      "for text in open(sys.argv[1], encoding='utf-8'):\n"
      "    d = json.loads(text)\n"
      "    if d['$message_type'] == 'summary':\n"
      "        assert set(d) == {'$message_type', 'file', 'modules', 'functions', 'value_types'}\n"
      "        print('summary', d['file'], d['modules'], d['functions'], d['value_types'])\n"
      "        continue\n"
      "    assert d['$message_type'] == 'diagnostic'\n"
      "    assert set(d) == {'$message_type', 'message', 'code', 'level', 'spans', 'children',\n"
      "                      'rendered'}, sorted(d)\n"
      "    assert isinstance(d['rendered'], str) and d['rendered'].startswith(d['level'])\n"
      "    for s in d['spans']:\n"
      "        for k, t in span_fields.items(): assert isinstance(s[k], t), k\n"
      "    primary = [s for s in d['spans'] if s['is_primary']]\n"
      "    where = ' '.join(str(primary[0][k]) for k in ('file_name', 'line_start',\n"
      "        'column_start', 'byte_start', 'byte_end')) if primary else 'nowhere'\n"
      "    print(d['level'], d['code']['code'], where, d['message'].split(':')[0])\n";
  TempDir dir;
  const std::string script = dir.write("read.py", reader);
  const std::string out = (dir.path() / "out").string(), err = (dir.path() / "err").string();
  const auto read = [&](const std::string& command) {
    testing_support::ShellResult r = testing_support::run_shell(command + " >" + out + " 2>" + err);
    EXPECT_EQ(r.status, 1) << r.output;
    return testing_support::run_shell("python3 " + script + " " + err + " && python3 " + script +
                                      " " + out);
  };
  testing_support::ShellResult r =
      read(std::string(HOSTGEN_CLI_PATH) + " check --message-format json --manifest-dir " +
           testing_support::shell_quote(enumeration) +
           " violations.json nope.json --manifest-dir=" + testing_support::shell_quote(kData) +
           " null.json array_form.json");
  EXPECT_EQ(r.status, 0) << r.output;
  // The last --manifest-dir holds for every path: violations.json is not
  // found there.
  EXPECT_EQ(r.output,
            "error read nowhere cannot read 'violations.json'\n"
            "error read nowhere cannot read 'nope.json'\n"
            "error parse null.json 1 4 3 4 invalid type\n"
            "warning missing-function nowhere generate_synth_dispatch_host_fn_tests calls the "
            "module builder of a function this description lacks\n"
            "warning missing-function nowhere generate_linear_memory_host_fn_tests calls the "
            "module builder of functions this description lacks\n"
            "summary array_form.json 1 1 2\n");

  r = read(std::string(HOSTGEN_CLI_PATH) + " check --message-format json --manifest-dir " +
           testing_support::shell_quote(enumeration) + " violations.json");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output,
            "error export-name violations.json 8 18 177 180 unexpected host function export-name "
            "in 'violations.json'\n"
            "error export-name violations.json 16 18 449 452 duplicate host function "
            "export-name in 'violations.json'\n"
            "error export-name violations.json 17 20 525 528 unexpected host function "
            "export-name in 'violations.json'\n"
            "warning missing-function nowhere generate_synth_dispatch_host_fn_tests calls the "
            "module builder of a function this description lacks\n"
            "warning missing-function nowhere generate_linear_memory_host_fn_tests calls the "
            "module builder of functions this description lacks\n");
}

// Columns count characters, as rustc counts them, in both formats: after
// "Größe → ok" (10 characters, 14 bytes) the byte column would be 4 more.
TEST(CheckCli, ColumnsCountCharacters) {
  TempDir dir;
  dir.write("wide.json",
            "{\"modules\": [{\"name\": \"m\", \"export\": \"m\", \"functions\": [],\n"
            " \"Gr\xC3\xB6\xC3\x9F"
            "e \xE2\x86\x92 ok\": 1, \"Modules\": 2}]}\n");
  Outcome human = check({"--manifest-dir", dir.path().string(), "wide.json"});
  EXPECT_NE(human.err.find(" --> wide.json:2:19\n"), std::string::npos) << human.err;
  Outcome json =
      check({"--manifest-dir", dir.path().string(), "--message-format", "json", "wide.json"});
  EXPECT_NE(json.err.find("\"line_start\":2,\"line_end\":2,\"column_start\":19,"
                          "\"column_end\":28"),
            std::string::npos)
      << json.err;
}

// File names reach the terminal escaped in the summary too, as in every
// diagnostic: no escape sequence, bidirectional control or line break raw.
TEST(CheckCli, SummaryEscapesTheFileName) {
  TempDir dir;
  struct Case {
    std::string name, shown;
  } cases[] = {
      {"\x1b]0;PWNED\a\x1b[2J.json", "\\u{1b}]0;PWNED\\u{7}\\u{1b}[2J.json"},
      {"a\xE2\x80\xAE"
       "b.json",
       "a\\u{202e}b.json"},
      {"two\nlines.json", "two\\u{a}lines.json"},
  };
  for (const Case& c : cases) {
    dir.write(c.name, "{\"modules\": []}");
    Outcome r = check({"--manifest-dir", dir.path().string(), c.name});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, c.shown + ": 0 modules, 0 functions, 0 value types\n");
    // JSON escapes it its own way.
    Outcome j = check({"--manifest-dir", dir.path().string(), "--message-format=json", c.name});
    EXPECT_EQ(j.out.find('\x1b'), std::string::npos);
    EXPECT_EQ(j.out.find('\n'), j.out.size() - 1) << j.out;
  }
}

// check reads each description once: its diagnostics quote the text it
// checked, never a second read of the path (which an editor's save could
// have replaced meanwhile).
TEST(CheckCli, OpensEachDescriptionOnce) {
  if (testing_support::run_shell("command -v strace >/dev/null").status != 0) {
    GTEST_SKIP() << "strace is not installed";
  }
  TempDir dir;
  const std::string data = std::string(HOSTGEN_SOURCE_DIR) + "/tests/data/check";
  const std::string trace = (dir.path() / "trace").string();
  testing_support::ShellResult r = testing_support::run_shell(
      "strace -f -e trace=open,openat,openat2 -o " + trace + " " + HOSTGEN_CLI_PATH +
      " check --manifest-dir " + testing_support::shell_quote(data) +
      " unknown.json nfc.json load_syntax.json 2>/dev/null >/dev/null");
  EXPECT_EQ(r.status, 1) << r.output;
  const std::string opens = testing_support::read_file(trace);
  for (const char* name : {"unknown.json", "nfc.json", "load_syntax.json"}) {
    std::size_t n = 0;
    for (std::size_t at = opens.find(std::string("/") + name + "\""); at != std::string::npos;
         at = opens.find(std::string("/") + name + "\"", at + 1)) {
      ++n;
    }
    EXPECT_EQ(n, 1u) << name << "\n" << opens;
  }
}

// --list-rules prints the rule table: one line a rule, or one JSON object.
TEST(CheckCli, ListsItsRules) {
  Outcome r = check({"--list-rules"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out.rfind("read ", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("\nunknown-member       warning  a member that no record has"),
            std::string::npos)
      << r.out;
  Outcome j = check({"--list-rules", "--message-format", "json"});
  EXPECT_EQ(j.code, 0) << j.err;
  EXPECT_NE(j.out.find("{\"$message_type\":\"rule\",\"code\":\"keyword\",\"level\":\"warning\","
                       "\"summary\":"),
            std::string::npos)
      << j.out;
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
    EXPECT_EQ(r.output.find("cannot read '/nonexistent.json'") != std::string::npos, true)
        << r.output;
    EXPECT_EQ(r.output.find("\x1b[1;31merror\x1b[0m") != std::string::npos, c.coloured)
        << inner << "\n"
        << r.output;
  }
}

// A description of 100,000 functions, made by the committed generator,
// checks in one pass. Its speed is measured by the benchmarks (bench/run.sh),
// not here: a hang is caught by the test runner's time limit.
TEST(CheckCli, LargeDescriptionChecks) {
  TempDir dir;
  const std::string path = (dir.path() / "big.json").string();
  Outcome gen = run_program(
      "/usr/bin/env", {"python3", std::string(HOSTGEN_SOURCE_DIR) + "/tools/gen_description.py",
                       "--functions", "100000", "--out", path});
  ASSERT_EQ(gen.code, 0) << gen.err;

  Outcome r = check({path});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out.rfind(path + ": 34 modules, 100000 functions, ", 0), 0u) << r.out;
}

}  // namespace
}  // namespace hostgen

#else

#include "test_support.h"

TEST(CheckCli, NeedsPosix) {
  HOSTGEN_SKIP_WITHOUT_POSIX("fork and POSIX descriptors");
}

#endif
