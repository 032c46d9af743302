// The command's input and output when they fail: every byte of output
// written or an error and exit status 2; unreadable stdin an error, not
// empty input; memory running out exit 101 with a message.
#if !defined(_WIN32)
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace hostgen {
namespace {

using testing_support::read_file;
using testing_support::run_shell;
using testing_support::shell_quote;
using testing_support::TempDir;

const std::string kCli = HOSTGEN_CLI_PATH;
const std::string kExample = std::string(HOSTGEN_SOURCE_DIR) + "/examples/env.json";

struct Outcome {
  int exit_code = -1;
  std::string err;
};

// Runs the CLI with `stdout_fd` as its stdout (closed when -1), stdin from
// /dev/null, SIGPIPE ignored when `ignore_sigpipe`.
Outcome run_with_stdout(const std::vector<std::string>& args, int stdout_fd, bool ignore_sigpipe) {
  TempDir dir;
  const std::string err_path = (dir.path() / "err").string();
  std::vector<std::string> strings{kCli};
  strings.insert(strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& s : strings) argv.push_back(s.data());
  argv.push_back(nullptr);
  pid_t pid = ::fork();
  if (pid == 0) {
    int in = ::open("/dev/null", O_RDONLY);
    int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || err < 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(err, 2);
    if (stdout_fd < 0) {
      ::close(1);
    } else {
      ::dup2(stdout_fd, 1);
    }
    if (ignore_sigpipe) ::signal(SIGPIPE, SIG_IGN);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  Outcome r;
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return r;
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.err = read_file(err_path);
  return r;
}

struct Command {
  std::vector<std::string> args;
  std::string writing;  // what the error says could not be written
};

std::vector<Command> commands() {
  return {
      {{"expand", "generate_synth_wasm_expr_type", "\"" + kExample + "\""}, "the expansion"},
      {{"check", kExample}, "the summary"},
      {{"diff", kExample, kExample}, "the report"},
      {{"doc", kExample}, "'<stdout>'"},
      {{"--help"}, "the help text"},
  };
}

TEST(CliOutput, FullDeviceAndClosedStdout) {
  for (const Command& c : commands()) {
    int full = ::open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    Outcome r = run_with_stdout(c.args, full, false);
    ::close(full);
    EXPECT_EQ(r.exit_code, 2) << c.writing;
    EXPECT_EQ(r.err, "error: writing " + c.writing + ": No space left on device (os error 28)\n");

    r = run_with_stdout(c.args, -1, false);
    EXPECT_EQ(r.exit_code, 2) << c.writing;
    EXPECT_EQ(r.err, "error: writing " + c.writing + ": Bad file descriptor (os error 9)\n");
  }
}

// The reader is gone and SIGPIPE ignored: the write fails with EPIPE.
TEST(CliOutput, PipeWithoutReader) {
  for (const Command& c : commands()) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    Outcome r = run_with_stdout(c.args, fds[1], true);
    ::close(fds[1]);
    EXPECT_EQ(r.exit_code, 2) << c.writing;
    EXPECT_EQ(r.err, "error: writing " + c.writing + ": Broken pipe (os error 32)\n");
  }
}

// A non-blocking pipe read slowly: the writer meets EAGAIN again and again
// and still delivers every byte.
TEST(CliOutput, NonBlockingPipeWithSlowReader) {
  TempDir dir;
  const std::string expected_path = (dir.path() / "expected").string();
  const Command c{{"expand", "generate_synth_dispatch_host_fn_tests", "\"" + kExample + "\""},
                  "the expansion"};
  std::string line = kCli;
  for (const auto& a : c.args) line += " " + shell_quote(a);
  ASSERT_EQ(run_shell(line + " >" + expected_path).status, 0);
  const std::string expected = read_file(expected_path);
  ASSERT_GT(expected.size(), 200'000u);

  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ASSERT_EQ(::fcntl(fds[1], F_SETFL, ::fcntl(fds[1], F_GETFL) | O_NONBLOCK), 0);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    ::dup2(fds[1], 1);
    int in = ::open("/dev/null", O_RDONLY);
    ::dup2(in, 0);
    std::vector<std::string> strings{kCli};
    strings.insert(strings.end(), c.args.begin(), c.args.end());
    std::vector<char*> argv;
    for (auto& s : strings) argv.push_back(s.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  std::string got;
  char buffer[4096];
  while (true) {
    ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got.append(buffer, static_cast<std::size_t>(n));
    ::usleep(200);
  }
  ::close(fds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(got.size(), expected.size());
  EXPECT_TRUE(got == expected);
}

TEST(CliInput, UnreadableStdinIsAnInputError) {
  struct Case {
    const char* redirection;
    std::string reason;
  };
  const Case cases[] = {
      {"<&-", "Bad file descriptor (os error 9)"},
      {"< /", "Is a directory (os error 21)"},
  };
  for (const Case& c : cases) {
    auto r = run_shell(kCli + " expand generate_env_meta_consts " + c.redirection);
    EXPECT_EQ(r.status, 2) << c.redirection << "\n" << r.output;
    EXPECT_EQ(r.output, "error: reading the macro input: " + c.reason + "\n") << c.redirection;
  }
}

// Memory running out while stdin is read or the input lexed ends in exit
// 101 with a message, never in std::terminate.
TEST(CliInput, OutOfMemoryIsExit101) {
  if (testing_support::kAddressSanitizer) {
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the cap allows";
  }
  TempDir dir;
  // A sparse file of 3 GB as stdin: its size alone is more than the cap.
  const std::string sparse = dir.write("sparse", "");
  std::filesystem::resize_file(sparse, std::uintmax_t{3} << 30);
  const std::string expand = kCli + " expand generate_env_meta_consts";
  struct Case {
    std::string command;
    std::string message;
  };
  std::vector<Case> cases = {
      // 200 MB of input cannot be held in 100 MB.
      {"head -c 200000000 /dev/zero | (ulimit -v 100000; " + expand + ")",
       "error: out of memory reading the macro input\n"},
      {"ulimit -v 100000; " + expand + " <" + shell_quote(sparse),
       "error: out of memory reading the macro input\n"},
      // 20 MB of input is held, its ten million tokens are not.
      {"python3 -c \"print('x ' * 10000000)\" | (ulimit -v 100000; " + expand + ")",
       "error: out of memory lexing the macro input\n"},
  };
  // tmpfs holds a sparse file of the largest size a file can have, more
  // than any string can hold.
  const std::string largest = "/dev/shm/hostgen-stdin-" + std::to_string(::getpid());
  std::error_code ec;
  { std::ofstream(largest).close(); }
  std::filesystem::resize_file(largest, 9223372036854775807ull, ec);
  if (!ec) {
    cases.push_back(
        {expand + " <" + shell_quote(largest), "error: out of memory reading the macro input\n"});
  }
  for (const Case& c : cases) {
    auto r = run_shell(c.command);
    EXPECT_EQ(r.status, 101) << c.command << "\n" << r.output;
    EXPECT_EQ(r.output, c.message) << c.command;
  }
  std::filesystem::remove(largest, ec);
}

// Four million tokens (8 MB of `x x x ...`) are lexed and refused within
// 160 MB of address space: 20 bytes per input byte, with room to spare for
// the 16 bytes a token takes and the input itself.
TEST(CliInput, LongInputIsLexedInBoundedMemory) {
  if (testing_support::kAddressSanitizer) {
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the cap allows";
  }
  TempDir dir;
  std::string text;
  text.reserve(8'000'000);
  for (int i = 0; i < 4'000'000; ++i) text += "x ";
  const std::string input = dir.write("input", text);
  struct Case {
    const char* macro;
    int status;
    std::string first_line;
  };
  const Case cases[] = {
      {"generate_env_meta_consts", 101, "error: proc macro panicked\n"},
      {"generate_call_macro_with_all_host_functions", 1, "error: expected string literal\n"},
  };
  for (const Case& c : cases) {
    // stderr to the pipe, stdout discarded.
    auto r = run_shell("ulimit -v 160000; " + kCli + " expand " + c.macro + " <" +
                           shell_quote(input) + " 2>&1 >/dev/null",
                       false);
    EXPECT_EQ(r.status, c.status) << c.macro << "\n" << r.output;
    EXPECT_EQ(r.output.substr(0, r.output.find('\n') + 1), c.first_line) << c.macro;
  }
}

}  // namespace
}  // namespace hostgen

#else

#include "test_support.h"

TEST(CliIo, NeedsPosix) {
  HOSTGEN_SKIP_WITHOUT_POSIX("POSIX pipes, signals and /dev/full");
}

#endif
