// Reading a description file whole: which files are read, which are
// tracked, and how little a hopeless or huge file costs.
#include "whole_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "hostgen.h"
#include "json/reader.h"
#include "platform/platform.h"
#include "test_support.h"

namespace hostgen {
namespace {

using testing_support::TempDir;
using Status = WholeFile::Status;

bool always(std::string_view) {
  return true;
}

std::string load_message(const std::string& path) {
  LoadedDescription loaded = load_env_file(PathLiteral{path, Span{3}});
  return loaded.root ? "loaded" : loaded.root.error().error.message;
}

std::vector<std::string> files_read(const std::string& path) {
  return load_env_file(PathLiteral{path, Span{3}}).files_read;
}

TEST(WholeFile, ReadsRegularFilesWhole) {
  TempDir dir;
  // Sizes around the first chunk's, where reading switches to the rest.
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{65535}, std::size_t{65536},
                           std::size_t{65537}, std::size_t{300000}}) {
    std::string content(size, ' ');
    for (std::size_t i = 0; i < size; i += 7) content[i] = static_cast<char>('a' + i % 26);
    std::string path = dir.write("f" + std::to_string(size), content);
    WholeFile f = read_whole_file(path, always);
    EXPECT_EQ(f.status, Status::Read) << size;
    EXPECT_TRUE(f.content.view() == content) << size << " bytes read as " << f.content.size();
    EXPECT_EQ(f.error, "");
  }
}

TEST(WholeFile, OpeningFailures) {
  TempDir dir;
  std::string file = dir.write("valid.json", "{\"modules\":[]}");
  struct Case {
    std::string path;
    Status status;
    std::string error;
  };
  const Case cases[] = {
    {(dir.path() / "missing.json").string(), Status::OpenFailed, platform::io_error_text(2)},
    {std::string("a\0b", 3), Status::OpenFailed, "file name contained an unexpected NUL byte"},
#if defined(_WIN32)
    // Windows refuses to open a directory as a file.
    {dir.path().string(), Status::OpenFailed, platform::io_error_text(5)},
#else
    {dir.path().string(), Status::ReadFailed, "Is a directory (os error 21)"},
    {file + "/x", Status::OpenFailed, "Not a directory (os error 20)"},
#endif
  };
  for (const Case& c : cases) {
    WholeFile f = read_whole_file(c.path, always);
    EXPECT_EQ(f.status, c.status) << c.path;
    EXPECT_EQ(f.error, c.error) << c.path;
    EXPECT_EQ(f.content.view(), "") << c.path;
  }
}

// A document whose first bytes cannot begin JSON is not read to its end, and
// the message is the one reading it whole gives.
TEST(WholeFile, StopsEarlyOnAnInvalidStart) {
  TempDir dir;
  struct Case {
    const char* why;
    std::string start;
    bool stops;
  };
  const Case cases[] = {
      {"NUL bytes", std::string(8, '\0'), true},
      {"white space, then a byte that begins no value", " \n\t\r x", true},
      {"a byte-order mark", "\xEF\xBB\xBF{\"modules\": []}", true},
      {"invalid UTF-8", "\xC3(", true},
      {"an object", "{\"modules\": [", false},
      {"a string", "\"abc", false},
      {"a number", "-12", false},
      {"a literal", "nul", false},
  };
  for (const Case& c : cases) {
    std::string content = c.start + std::string(200000, ' ');
    std::string path = dir.write("start.json", content);
    WholeFile f = read_whole_file(path, json::may_begin_document);
    EXPECT_EQ(f.status, c.stops ? Status::StoppedEarly : Status::Read) << c.why;
    EXPECT_EQ(f.content.size(), c.stops ? 64u * 1024 : content.size()) << c.why;
    EXPECT_EQ(load_message(path),
              "error parsing file '" + path + "': " + parse_description(content).error().message())
        << c.why;
  }
  // A bad byte at the end of a short file is judged on the whole of it.
  EXPECT_TRUE(json::may_begin_document(std::string(65533, ' ') + "x"));
  EXPECT_FALSE(json::may_begin_document(std::string(65532, ' ') + "xxxx"));
}

// Only a regular file read whole is tracked for rebuilds: the compiler reads
// each tracked file again, which must not block, flood memory or fail.
TEST(WholeFile, OnlyRegularFilesReadWholeAreTracked) {
  TempDir dir;
  std::string valid = dir.write("valid.json", "{\"modules\":[]}");
  std::string invalid = dir.write("invalid.json", "{\"modules\":1}");
  std::string hopeless = dir.write("hopeless.json", std::string(70000, '\0'));
  std::vector<std::string> untracked = {dir.path().string(), hopeless,
                                        (dir.path() / "missing.json").string()};
#if !defined(_WIN32)
  std::string fifo = (dir.path() / "fifo.json").string();
  ASSERT_EQ(testing_support::run_shell("mkfifo " + testing_support::shell_quote(fifo)).status, 0);
  std::string zero = (dir.path() / "zero.json").string();
  std::filesystem::create_symlink("/dev/zero", zero);
  untracked.insert(untracked.end(), {fifo, zero, "/dev/null", "/proc/self/mem"});
#endif
  for (const std::string& path : untracked) {
    EXPECT_NE(load_message(path), "loaded") << path;
    EXPECT_EQ(files_read(path), std::vector<std::string>{}) << path;
  }
  EXPECT_EQ(load_message(valid), "loaded");
  EXPECT_EQ(files_read(valid), std::vector<std::string>{valid});
  // Read whole, then refused: still tracked, so that the edit that mends it rebuilds.
  EXPECT_NE(load_message(invalid), "loaded");
  EXPECT_EQ(files_read(invalid), std::vector<std::string>{invalid});
}

constexpr std::string_view kValid = "{\"modules\": []}";

// Paths the platform accepts: non-ASCII names everywhere; any bytes but NUL
// on POSIX; on Windows both separators, a relative path with "\\", and
// paths beyond the legacy 260-character limit.
TEST(WholeFile, PathsThePlatformAccepts) {
  TempDir dir;
  std::vector<std::string> paths = {
      dir.write("descripci\xC3\xB3n-\xE8\xA8\x98\xE8\xBF\xB0.json", kValid)};
#if defined(_WIN32)
  dir.write("env.json", kValid);
  paths.push_back(dir.path().string() + "\\env.json");
  paths.push_back(dir.path().generic_string() + "\\env.json");
  std::filesystem::path deep = dir.path();
  for (char c = 'a'; c < 'k'; ++c) deep /= std::string(40, c);
  // Created through the long-path prefix, which the C++ library passes on.
  std::filesystem::create_directories("\\\\?\\" + deep.string());
  std::ofstream("\\\\?\\" + (deep / "env.json").string()) << kValid;
  paths.push_back((deep / "env.json").string());
  ASSERT_GT(paths.back().size(), 400u);
  {
    std::filesystem::create_directories(dir.path() / "sub");
    dir.write("sub/rel.json", kValid);
    testing_support::ManifestDirScope manifest(dir.path().string());
    EXPECT_EQ(load_message("sub\\rel.json"), "loaded");
    EXPECT_EQ(files_read("sub\\rel.json"),
              std::vector<std::string>{dir.path().string() + "\\sub\\rel.json"});
  }
#else
  paths.push_back(dir.write("\xFF\xFE.json", kValid));
  std::filesystem::path deep = dir.path();
  for (char c = 'a'; c < 'k'; ++c) deep /= std::string(200, c);
  std::filesystem::create_directories(deep);
  paths.push_back(
      dir.write((deep / "env.json").string().substr(dir.path().string().size() + 1), kValid));
  ASSERT_GT(paths.back().size(), 2000u);
#endif
  for (const std::string& path : paths) {
    EXPECT_EQ(load_message(path), "loaded") << path;
    EXPECT_EQ(files_read(path), std::vector<std::string>{path});
  }
}

// CRLF line ends are white space like any other, and count as one line
// break in positions.
TEST(WholeFile, CrlfDescriptions) {
  TempDir dir;
  std::string valid = dir.write("crlf.json",
                                "{\r\n  \"modules\": [\r\n    {\"name\": \"m\", \"export\": \"m\", "
                                "\"functions\": []}\r\n  ]\r\n}\r\n");
  LoadedDescription loaded = load_env_file(PathLiteral{valid, Span{3}});
  ASSERT_TRUE(loaded.root);
  EXPECT_EQ(loaded.root.value().modules.at(0).name, "m");
  std::string invalid = dir.write("bad.json", "{\r\n  \"modules\": [\r\n    7\r\n  ]\r\n}\r\n");
  EXPECT_EQ(load_message(invalid), "error parsing file '" + invalid +
                                       "': invalid type: integer `7`, expected struct Module at "
                                       "line 3 column 5");
}

// Permission is refused in the platform's own words (as a user other than
// root, who reads any file whatever its mode).
TEST(WholeFile, PermissionDeniedInThePlatformsWords) {
  HOSTGEN_SKIP_WITHOUT_POSIX("file modes");
#if !defined(_WIN32)
  TempDir dir;
  std::string file = dir.write("env.json", kValid);
  std::filesystem::permissions(
      file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
  bool root = testing_support::run_shell("test \"$(id -u)\" = 0").status == 0;
  std::string as_other = root ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  if (root && testing_support::run_shell("setpriv --version").status != 0) {
    GTEST_SKIP() << "setpriv is needed to run as another user than root";
  }
  testing_support::ShellResult r = testing_support::run_shell(
      as_other + HOSTGEN_CLI_PATH + " check " + testing_support::shell_quote(file));
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("error: cannot read '" + file + "': " + platform::io_error_text(EACCES)),
            std::string::npos)
      << r.output;
  EXPECT_EQ(platform::io_error_text(EACCES), "Permission denied (os error 13)");
#endif
}

#if !defined(_WIN32)
// /proc files report size 0 and still have content; /proc/self/mem fails
// at its first read.
TEST(WholeFile, FilesLargerThanTheirSize) {
  WholeFile status = read_whole_file("/proc/self/status", always);
  EXPECT_EQ(status.status, Status::Read);
  EXPECT_NE(status.content.view().find("Name:"), std::string::npos);
  WholeFile mem = read_whole_file("/proc/self/mem", always);
  EXPECT_EQ(mem.status, Status::ReadFailed);
  EXPECT_EQ(mem.error, "Input/output error (os error 5)");
  EXPECT_EQ(load_message("/proc/self/mem"),
            "error parsing file '/proc/self/mem': Input/output error (os error 5)");
}

// A file of `size` bytes, zero past `start` (sparse where the file system allows).
std::string sparse_file(const TempDir& dir, const std::string& name, std::string_view start,
                        std::uintmax_t size) {
  std::string path = dir.write(name, start);
  std::filesystem::resize_file(path, size);
  return path;
}

// Huge files through the CLI, in a memory-capped shell: a size no string can
// hold is a reading error; so is one larger than the memory at hand; a 2 GB
// file of NUL bytes is judged by its first bytes.
TEST(WholeFile, HugeFilesInBoundedMemory) {
  if (testing_support::kAddressSanitizer) {
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the cap allows";
  }
  TempDir dir;
  std::string nul = sparse_file(dir, "nul.json", "", std::uintmax_t{2} << 30);
  std::string big = sparse_file(dir, "big.json", "{\"modules\": [", std::uintmax_t{3} << 30);
  struct Case {
    std::string path;
    std::string message;
  };
  std::vector<Case> cases = {
      {nul, "expected value\n --> " + nul + ":1:1"},
      {big, "cannot read '" + big + "': out of memory"},
  };
  // tmpfs holds sparse files up to the largest file offset.
  if (std::filesystem::is_directory("/dev/shm")) {
    std::error_code ec;
    std::string max = "/dev/shm/hostgen-max-" + std::to_string(::getpid()) + ".json";
    { std::ofstream(max) << "{\"modules\": ["; }
    std::filesystem::resize_file(max, 9223372036854775807ull, ec);
    if (!ec) cases.push_back({max, "cannot read '" + max + "': out of memory"});
    std::string max_nul = max + ".nul";
    std::ofstream(max_nul).close();
    std::filesystem::resize_file(max_nul, 9223372036854775807ull, ec);
    if (!ec) cases.push_back({max_nul, "cannot read '" + max_nul + "': out of memory"});
  }
  for (const Case& c : cases) {
    testing_support::ShellResult r =
        testing_support::run_shell("ulimit -v 400000; " + std::string(HOSTGEN_CLI_PATH) +
                                   " check " + testing_support::shell_quote(c.path));
    EXPECT_EQ(r.status, 1) << c.path << "\n" << r.output;
    EXPECT_NE(r.output.find("error: " + c.message), std::string::npos) << r.output;
  }
  for (const Case& c : cases) {
    if (c.path.rfind("/dev/shm/", 0) == 0) std::filesystem::remove(c.path);
  }
}
#endif

}  // namespace
}  // namespace hostgen
