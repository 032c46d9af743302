// The platform layer's whole-file writes, file identities and programs run
// without a shell, on POSIX and on Windows alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "test_support.h"

namespace hostgen {
namespace {

namespace fs = std::filesystem;
using testing_support::read_file;
using testing_support::TempDir;

std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(PlatformFiles, ReplaceFileWritesWholeAndLeavesNoTemporary) {
  TempDir dir;
  const std::string page = (dir.path() / "page.html").string();
  EXPECT_EQ(platform::replace_file(page, "first"), 0);
  EXPECT_EQ(read_file(page), "first");
  // A longer text, then a shorter one: nothing of the previous stays.
  const std::string large(300 * 1024, 'x');
  EXPECT_EQ(platform::replace_file(page, large), 0);
  EXPECT_EQ(read_file(page), large);
  EXPECT_EQ(platform::replace_file(page, "2nd"), 0);
  EXPECT_EQ(read_file(page), "2nd");
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"page.html"});

  // A directory cannot be replaced, a missing directory cannot be written in.
  fs::create_directory(dir.path() / "sub");
  EXPECT_NE(platform::replace_file((dir.path() / "sub").string(), "x"), 0);
  EXPECT_NE(platform::replace_file((dir.path() / "none" / "x").string(), "x"), 0);
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"page.html", "sub"}));
  EXPECT_TRUE(fs::is_empty(dir.path() / "sub"));
}

TEST(PlatformFiles, IdentityIsTheFileNotThePath) {
  TempDir dir;
  const std::string a = dir.write("a.json", "{}");
  const std::string b = dir.write("b.json", "{}");
  ASSERT_TRUE(platform::file_identity(a));
  EXPECT_EQ(platform::file_identity(a),
            platform::file_identity((dir.path() / "." / "a.json").string()));
  EXPECT_NE(platform::file_identity(a), platform::file_identity(b));
  EXPECT_EQ(platform::file_identity((dir.path() / "missing").string()), std::nullopt);
  std::error_code ec;
  fs::create_hard_link(a, dir.path() / "hard.json", ec);
  if (!ec) {
    EXPECT_EQ(platform::file_identity(a),
              platform::file_identity((dir.path() / "hard.json").string()));
  }
}

TEST(PlatformFiles, RunProcessPassesEveryArgumentAsItIs) {
  // Arguments a shell or the command-line parser would change: blanks,
  // quotes, backslashes before a quote and at the end, `$`, `;`, an empty one,
  // and characters no narrow code page holds (they reach the command whole).
  const std::string tricky = "x \"a b\" \\\"q\\\\\" $HOME; `id` \u00e9\U00010D4A \\";
  platform::ErrorCode error = 0;
  std::optional<platform::ProcessOutcome> r = platform::run_process(
      {HOSTGEN_CLI_PATH, "expand", "generate_env_meta_consts", tricky}, error);
  ASSERT_TRUE(r) << platform::io_error_text(error);
  // The input comes back quoted in the error's excerpt: it arrived whole.
  EXPECT_EQ(r->exit_status, 2);
  EXPECT_EQ(r->out, "");
  EXPECT_NE(r->err.find("1 | " + tricky + "\n"), std::string::npos) << r->err;

  r = platform::run_process({HOSTGEN_CLI_PATH, "expand", "generate_env_meta_consts",
                             "ledger_protocol_version: 21, pre_release_version: 0,"},
                            error);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->exit_status, 0);
  EXPECT_NE(r->out.find("pub const INTERFACE_VERSION: u64 = 90194313216u64;"), std::string::npos);
  EXPECT_EQ(r->err, "");

  r = platform::run_process({HOSTGEN_CLI_PATH, "expand", "generate_env_meta_consts", ""}, error);
  ASSERT_TRUE(r);
  EXPECT_NE(r->exit_status, 0);  // an empty input is an argument too: not a read of stdin

  error = 0;
  EXPECT_FALSE(platform::run_process({"hostgen-no-such-program-anywhere"}, error));
  EXPECT_NE(error, 0);
}

}  // namespace
}  // namespace hostgen
