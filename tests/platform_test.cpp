// The platform layer and the path rules: error texts, path resolution, and
// the rule that only the platform layer talks to the operating system.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "path.h"

namespace hostgen {
namespace {

TEST(PathRules, AbsolutePaths) {
  struct Case {
    const char* path;
    PathStyle style;
    bool absolute;
  };
  const Case cases[] = {
      {"/abs/env.json", PathStyle::Posix, true},
      {"env.json", PathStyle::Posix, false},
      {"", PathStyle::Posix, false},
      {"C:\\pkg\\env.json", PathStyle::Posix, false},  // a file name like any other
      {"C:\\pkg", PathStyle::Windows, true},
      {"c:/pkg", PathStyle::Windows, true},  // either separator
      {"C:", PathStyle::Windows, false},     // the drive's current directory
      {"C:env.json", PathStyle::Windows, false},
      {"\\env.json", PathStyle::Windows, false},  // root of the current drive
      {"/env.json", PathStyle::Windows, false},
      {"\\\\server\\share\\env.json", PathStyle::Windows, true},
      {"//server/share/env.json", PathStyle::Windows, true},
      {"\\\\?\\C:\\pkg\\env.json", PathStyle::Windows, true},
      {"\\\\?\\UNC\\server\\share\\env.json", PathStyle::Windows, true},
      {"\\\\.\\pipe\\env", PathStyle::Windows, true},
      {"env.json", PathStyle::Windows, false},
      {"1:\\pkg", PathStyle::Windows, false},  // no drive letter
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_absolute_path(c.path, c.style), c.absolute)
        << c.path << (c.style == PathStyle::Windows ? " (Windows)" : " (POSIX)");
  }
}

TEST(PathRules, Joining) {
  struct Case {
    const char* dir;
    const char* path;
    PathStyle style;
    const char* joined;
  };
  const Case cases[] = {
      {"/pkg", "env.json", PathStyle::Posix, "/pkg/env.json"},
      {"/pkg/", "env.json", PathStyle::Posix, "/pkg/env.json"},
      {"", "env.json", PathStyle::Posix, "env.json"},
      {"/pkg", "", PathStyle::Posix, "/pkg/"},
      {"/pkg", "a\\b.json", PathStyle::Posix, "/pkg/a\\b.json"},  // "\" is no separator
      {"/pkg", "/abs.json", PathStyle::Posix, "/abs.json"},
      {"C:\\pkg", "env.json", PathStyle::Windows, "C:\\pkg\\env.json"},
      {"C:\\pkg", "sub/env.json", PathStyle::Windows, "C:\\pkg\\sub/env.json"},
      {"C:\\pkg\\", "env.json", PathStyle::Windows, "C:\\pkg\\env.json"},
      {"C:/pkg/", "env.json", PathStyle::Windows, "C:/pkg/env.json"},
      {"C:", "env.json", PathStyle::Windows, "C:env.json"},  // no separator after a bare drive
      {"", "env.json", PathStyle::Windows, "env.json"},
      // A root without a prefix keeps only the directory's prefix.
      {"C:\\pkg", "\\env.json", PathStyle::Windows, "C:\\env.json"},
      {"\\\\server\\share\\pkg", "/env.json", PathStyle::Windows, "\\\\server\\share/env.json"},
      // A prefix replaces the directory, with or without a root.
      {"C:\\pkg", "D:\\env.json", PathStyle::Windows, "D:\\env.json"},
      {"C:\\pkg", "D:env.json", PathStyle::Windows, "D:env.json"},
      // Under a verbatim prefix nothing is interpreted: "/", "." and ".." are
      // resolved while joining.
      {"\\\\?\\C:\\pkg", "sub/./x/../env.json", PathStyle::Windows,
       "\\\\?\\C:\\pkg\\sub\\env.json"},
      {"\\\\?\\C:\\pkg\\", "env.json", PathStyle::Windows, "\\\\?\\C:\\pkg\\env.json"},
      {"\\\\?\\C:\\pkg", "../../../env.json", PathStyle::Windows, "\\\\?\\C:\\env.json"},
      {"\\\\?\\C:\\pkg", "\\env.json", PathStyle::Windows, "\\\\?\\C:\\env.json"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(join_path(c.dir, c.path, c.style), c.joined)
        << c.dir << " + " << c.path << (c.style == PathStyle::Windows ? " (Windows)" : " (POSIX)");
  }
}

// The system's own description of the code, then " (os error N)", as
// Rust's std::io::Error displays an operating-system error.
TEST(Platform, IoErrorText) {
  std::string text = platform::io_error_text(2);
  ASSERT_GT(text.size(), std::string(" (os error 2)").size());
  EXPECT_EQ(text.substr(text.size() - 13), " (os error 2)");
  std::string description = text.substr(0, text.size() - 13);
  EXPECT_EQ(description.find_first_of("\r\n"), std::string::npos) << text;
  EXPECT_NE(description.back(), ' ') << text;
#if defined(_WIN32)
  // Windows' own wording, or Wine's, period included.
  EXPECT_TRUE(description == "The system cannot find the file specified." ||
              description == "File not found.")
      << text;
  EXPECT_EQ(platform::io_error_text(5).substr(0, 6), "Access") << platform::io_error_text(5);
#else
  EXPECT_EQ(description, std::strerror(ENOENT));
  EXPECT_EQ(platform::io_error_text(EACCES),
            std::string(std::strerror(EACCES)) + " (os error " + std::to_string(EACCES) + ")");
#endif
  // A number the system has no text for still gives the number.
  std::string unknown = platform::io_error_text(987654);
  EXPECT_EQ(unknown.substr(unknown.size() - 18), " (os error 987654)") << unknown;
}

TEST(Platform, EnvironmentAndCurrentDirectory) {
  // Values of one- to four-byte characters, and an unpaired surrogate (WTF-8,
  // as Windows may hold it), come back byte for byte.
  for (std::string value :
       {std::string("d\xC3\xA9j\xC3\xA0 vu"), std::string("\xE2\x9C\x93 \xF0\x9F\x98\x80"),
        std::string("a\xED\xA0\x80z")}) {
    platform::set_environment_variable("HOSTGEN_PLATFORM_TEST", value);
    EXPECT_EQ(platform::environment_variable("HOSTGEN_PLATFORM_TEST"), value);
  }
  platform::set_environment_variable("HOSTGEN_PLATFORM_TEST", "");
  EXPECT_EQ(platform::environment_variable("HOSTGEN_PLATFORM_TEST"), "");
  EXPECT_EQ(platform::environment_variable("HOSTGEN_PLATFORM_TEST_NEVER_SET"), std::nullopt);

  std::optional<std::string> cwd = platform::current_directory();
  ASSERT_TRUE(cwd);
  EXPECT_EQ(std::filesystem::path(*cwd), std::filesystem::current_path());
}

// The C++ standard library's headers: all an engine file outside the
// platform layer may include with <...>.
const std::set<std::string>& standard_headers() {
  static const std::set<std::string> headers = {
      "algorithm",
      "any",
      "array",
      "atomic",
      "barrier",
      "bit",
      "bitset",
      "cassert",
      "cctype",
      "cerrno",
      "cfenv",
      "cfloat",
      "charconv",
      "chrono",
      "cinttypes",
      "climits",
      "clocale",
      "cmath",
      "compare",
      "complex",
      "concepts",
      "condition_variable",
      "coroutine",
      "csetjmp",
      "csignal",
      "cstdarg",
      "cstddef",
      "cstdint",
      "cstdio",
      "cstdlib",
      "cstring",
      "ctime",
      "cuchar",
      "cwchar",
      "cwctype",
      "deque",
      "exception",
      "execution",
      "filesystem",
      "format",
      "forward_list",
      "fstream",
      "functional",
      "future",
      "initializer_list",
      "iomanip",
      "ios",
      "iosfwd",
      "iostream",
      "istream",
      "iterator",
      "latch",
      "limits",
      "list",
      "locale",
      "map",
      "memory",
      "memory_resource",
      "mutex",
      "new",
      "numbers",
      "numeric",
      "optional",
      "ostream",
      "queue",
      "random",
      "ranges",
      "ratio",
      "regex",
      "scoped_allocator",
      "semaphore",
      "set",
      "shared_mutex",
      "source_location",
      "span",
      "sstream",
      "stack",
      "stdexcept",
      "stop_token",
      "streambuf",
      "string",
      "string_view",
      "syncstream",
      "system_error",
      "thread",
      "tuple",
      "type_traits",
      "typeindex",
      "typeinfo",
      "unordered_map",
      "unordered_set",
      "utility",
      "valarray",
      "variant",
      "vector",
      "version",
  };
  return headers;
}

// Everything the engine needs from the operating system goes through the
// platform layer, so that porting the engine means porting that layer.
TEST(Platform, OnlyThePlatformLayerIncludesSystemHeaders) {
  namespace fs = std::filesystem;
  const fs::path engine = fs::path(HOSTGEN_SOURCE_DIR) / "crates" / "hostgen" / "engine";
  const std::regex angled(R"(^\s*#\s*include\s*<([^>]+)>)");
  std::size_t files = 0;
  std::vector<std::string> offences;
  for (const auto& entry : fs::recursive_directory_iterator(engine)) {
    if (!entry.is_regular_file()) continue;
    fs::path rel = fs::relative(entry.path(), engine);
    if (*rel.begin() == "platform") continue;
    std::string ext = entry.path().extension().string();
    if (ext != ".cpp" && ext != ".h" && ext != ".inc") continue;
    ++files;
    std::ifstream in(entry.path());
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      std::smatch m;
      if (std::regex_search(line, m, angled) && !standard_headers().count(m[1].str())) {
        offences.push_back(rel.generic_string() + ":" + std::to_string(number) + ": <" +
                           m[1].str() + ">");
      }
    }
  }
  EXPECT_GT(files, 20u) << "the engine sources were not found under " << engine;
  for (const std::string& o : offences) ADD_FAILURE() << o;
}

}  // namespace
}  // namespace hostgen
