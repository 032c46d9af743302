// Helpers shared by the engine's tests.
#pragma once

#include <gtest/gtest.h>
#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <process.h>
#include <windows.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "generators.h"
#include "hostgen.h"
#include "platform/platform.h"
#include "tokens/literal.h"
#include "tokens/template.h"

namespace hostgen::testing_support {

// Whether this build runs under AddressSanitizer, which reserves far more
// address space than a `ulimit -v` cap leaves.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif

// The macros that read a description, in table order.
inline const std::vector<MacroId> kFileMacros = [] {
  std::vector<MacroId> macros;
  for (std::uint32_t i = 0; i < kMacroCount; ++i) {
    if (reads_description(static_cast<MacroId>(i))) macros.push_back(static_cast<MacroId>(i));
  }
  return macros;
}();

// Skips a test that needs a POSIX facility (a shell, FIFOs, /dev files,
// file modes, fork) on a host that has none.
#if defined(_WIN32)
#define HOSTGEN_SKIP_WITHOUT_POSIX(what) GTEST_SKIP() << "needs " << what << ", which Windows lacks"
#else
#define HOSTGEN_SKIP_WITHOUT_POSIX(what) static_cast<void>(0)
#endif

// The platform's text of the error for a missing file, as the loader
// reports it: glibc's words on POSIX hosts, the system's own on Windows
// (checked against Windows' and Wine's wording in platform_test.cpp).
inline std::string no_such_file_text() {
#if defined(_WIN32)
  return platform::io_error_text(2);
#else
  return "No such file or directory (os error 2)";
#endif
}

inline int process_id() {
#if defined(_WIN32)
  return ::_getpid();
#else
  return static_cast<int>(::getpid());
#endif
}

// A fresh directory under the system temp dir, removed at scope exit.
class TempDir {
 public:
  TempDir() {
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("hostgen-test-" + std::to_string(process_id()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Writes `content` to a file in this directory and gives its absolute path
  // (with "/" separators on Windows too, so that it can stand in a Rust
  // string literal unescaped).
  std::string write(std::string_view name, std::string_view content) const {
    auto p = path_ / std::string(name);
    std::ofstream(p, std::ios::binary).write(content.data(), std::streamsize(content.size()));
    return p.generic_string();
  }

 private:
  std::filesystem::path path_;
};

// Sets CARGO_MANIFEST_DIR (or unsets it, for nullopt) for one scope.
class ManifestDirScope {
 public:
  explicit ManifestDirScope(std::optional<std::string> value) {
    saved_ = platform::environment_variable("CARGO_MANIFEST_DIR");
    platform::set_environment_variable("CARGO_MANIFEST_DIR", value);
  }
  // A C string, or nullptr for unset.
  explicit ManifestDirScope(const char* value)
      : ManifestDirScope(value ? std::optional<std::string>(value) : std::nullopt) {}
  ~ManifestDirScope() { platform::set_environment_variable("CARGO_MANIFEST_DIR", saved_); }
  ManifestDirScope(const ManifestDirScope&) = delete;
  ManifestDirScope& operator=(const ManifestDirScope&) = delete;

 private:
  std::optional<std::string> saved_;
};

// A path literal for an absolute path, with a recognisable span.
inline PathLiteral literal_for(const std::string& path, Span span = Span{7}) {
  return PathLiteral{path, span};
}

// The records of the description the literal names, or the error that the
// macros report in their place.
inline Result<Root> load_root(const PathLiteral& literal) {
  LoadedDescription loaded = load_env_file(literal);
  if (!loaded.root) return std::move(loaded.root).error().error;
  return std::move(loaded.root).value();
}

// "LINE:COLUMN" (from 1, columns in bytes) of where `needle` first occurs
// in `text`, for ASCII texts; "absent" when it does not occur.
inline std::string line_column_of(std::string_view text, std::string_view needle) {
  const std::size_t at = text.find(needle);
  if (at == std::string_view::npos) return "absent";
  const std::string_view before = text.substr(0, at);
  const std::size_t nl = before.rfind('\n');
  const std::size_t line =
      1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
  const std::size_t column = nl == std::string_view::npos ? at + 1 : at - nl;
  return std::to_string(line) + ":" + std::to_string(column);
}

// Records of description JSON held in memory, failing the test when it
// does not parse.
inline Root parse_ok(std::string_view json) {
  auto r = parse_description(json);
  if (!r.ok()) {
    ADD_FAILURE() << "description does not parse: " << r.error().message();
    return {};
  }
  return std::move(r).value();
}

// --- Description JSON, built from parts. Texts go between the quotes as
// given, so a test can write escapes (and invalid names) itself.

// The JSON of a list of JSON values, one a line.
inline std::string json_list(const std::vector<std::string>& items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i != 0) out += ",\n";
    out += items[i];
  }
  return out + "]";
}

// A function with arguments (name, type); `extra` adds members such as
// protocol bounds: R"("min_supported_protocol": 22)".
inline std::string function_json_args(std::string_view name,
                                      const std::vector<std::pair<std::string, std::string>>& args,
                                      std::string_view extra = "", std::string_view export_ = "_",
                                      std::string_view return_type = "Void") {
  std::string out = R"({"export": ")" + std::string(export_) + R"(", "name": ")" +
                    std::string(name) + R"(", "args": [)";
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i != 0) out += ", ";
    out += R"({"name": ")" + args[i].first + R"(", "type": ")" + args[i].second + "\"}";
  }
  out += R"(], "return": ")" + std::string(return_type) + "\"";
  if (!extra.empty()) out += ", " + std::string(extra);
  return out + "}";
}

// The same with the arguments named a0, a1, ... after their types.
inline std::string function_json(std::string_view name, const std::vector<std::string>& types,
                                 std::string_view extra = "", std::string_view export_ = "_",
                                 std::string_view return_type = "Void") {
  std::vector<std::pair<std::string, std::string>> args;
  for (const std::string& type : types) args.emplace_back("a" + std::to_string(args.size()), type);
  return function_json_args(name, args, extra, export_, return_type);
}

inline std::string module_json(std::string_view name, std::string_view export_,
                               const std::vector<std::string>& functions) {
  return R"({"name": ")" + std::string(name) + R"(", "export": ")" + std::string(export_) +
         R"(", "functions": )" + json_list(functions) + "}";
}

inline std::string description_json(const std::vector<std::string>& modules) {
  return R"({"modules": )" + json_list(modules) + "}";
}

// A file-driven generator as the macro table calls it.
using DescriptionGenerator = Result<void> (*)(const GeneratorInput&, ItemSink&);

// Runs a generator over records in memory, as the front end does: its
// tokens, or its error.
inline Result<TokenStream> run_generator(DescriptionGenerator generator, const Root& root,
                                         const PathLiteral& literal = {"env.json", Span{7}}) {
  CollectingSink sink;
  Result<void> r = generator(GeneratorInput{root, literal}, sink);
  if (!r) return std::move(r).error();
  return sink.take_all();
}

// What `write` writes, lexed back.
template <class Write>
TokenStream written(const Write& write) {
  std::string text;
  RustWriter out(text);
  write(out);
  out.finish();
  auto r = lex(text);
  if (!r) {
    ADD_FAILURE() << "written text does not lex: " << r.error().message << "\n" << text;
    return {};
  }
  return std::move(r).value();
}

// A filled template, written and lexed back.
template <detail::FixedString Text, class... Fills>
TokenStream quote(const Fills&... fills) {
  return written([&](RustWriter& out) { emit<Text>(out, fills...); });
}

// The same over description JSON, failing the test when it does not parse.
inline Result<TokenStream> run_generator(DescriptionGenerator generator, std::string_view json,
                                         const PathLiteral& literal = {"env.json", Span{7}}) {
  return run_generator(generator, parse_ok(json), literal);
}

// The tokens of a generator over description JSON, failing the test on a
// generator error.
inline TokenStream generate_ok(DescriptionGenerator generator, std::string_view json) {
  Result<TokenStream> r = run_generator(generator, json);
  if (!r) {
    ADD_FAILURE() << "generator error: " << r.error().message;
    return {};
  }
  return std::move(r).value();
}

// The input of a file-driven macro: `path` as one string literal at `span`.
inline TokenStream path_literal_input(const std::string& path, Span span = Span{5}) {
  TokenStream input;
  input.push(Literal::string(path, span));
  return input;
}

// Lexes test text as the CLI lexes macro input: each token's span is its
// byte offset + 1. Fails the test on a lex error.
inline TokenStream lex_spanned(std::string_view text) {
  auto r = lex(text, LexOptions{.spans_from_offsets = true});
  if (!r) {
    ADD_FAILURE() << "test text does not lex: " << r.error().message << " at " << r.error().offset;
    return {};
  }
  return std::move(r).value();
}

// Lexes test text, failing the test on a lex error.
inline TokenStream lex_ok(std::string_view text) {
  auto r = lex(text);
  if (!r) {
    ADD_FAILURE() << "test text does not lex: " << r.error().message << " at " << r.error().offset;
    return {};
  }
  return std::move(r).value();
}

// Token equality with the expected Rust text (spacing free), printing both
// sides on mismatch.
inline ::testing::AssertionResult tokens_match(const TokenStream& actual,
                                               std::string_view expected_text) {
  TokenStream expected = lex_ok(expected_text);
  if (actual == expected) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "\nexpected: " << print_compact(expected) << "\n  actual: " << print_compact(actual);
}

// The whole content of a file ("" when it cannot be read).
inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Quotes a text for the shell.
inline std::string shell_quote(std::string_view s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out.push_back(c);
    }
  }
  return out + "'";
}

struct CommandResult {
  int exit_code = -1;
  std::string out;
  std::string err;
};

#if defined(_WIN32)
// A command-line argument quoted as the C runtime's argv parser reads it
// back: backslashes doubled before a quote, quotes escaped.
inline std::wstring windows_quote(const std::wstring& arg) {
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    out.push_back(c);
  }
  out.append(2 * backslashes, L'\\');
  return out + L"\"";
}

// A standard stream of a child process: a file opened inheritable.
inline HANDLE inheritable_file(const std::filesystem::path& path, bool write) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return ::CreateFileW(path.wstring().c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                       write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}
#endif

// Runs a program with arguments (no shell interpretation of them), stdin
// from `input`, and captures its exit code, stdout and stderr.
inline CommandResult run_command(const std::vector<std::string>& argv,
                                 std::string_view input = {}) {
  TempDir dir;
  std::string in = dir.write("stdin", input);
  CommandResult r;
#if defined(_WIN32)
  std::wstring line;
  for (const auto& a : argv) {
    line += (line.empty() ? L"" : L" ") +
            windows_quote(std::filesystem::path(std::u8string(a.begin(), a.end())).wstring());
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = inheritable_file(in, false);
  startup.hStdOutput = inheritable_file(dir.path() / "stdout", true);
  startup.hStdError = inheritable_file(dir.path() / "stderr", true);
  PROCESS_INFORMATION child{};
  if (::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                       &child)) {
    ::WaitForSingleObject(child.hProcess, INFINITE);
    DWORD code = 0;
    if (::GetExitCodeProcess(child.hProcess, &code)) r.exit_code = static_cast<int>(code);
    ::CloseHandle(child.hProcess);
    ::CloseHandle(child.hThread);
  }
  for (HANDLE h : {startup.hStdInput, startup.hStdOutput, startup.hStdError}) ::CloseHandle(h);
#else
  std::string cmd;
  for (const auto& a : argv) cmd += shell_quote(a) + " ";
  cmd += "<" + shell_quote(in) + " >" + shell_quote((dir.path() / "stdout").string()) + " 2>" +
         shell_quote((dir.path() / "stderr").string());
  int status = std::system(cmd.c_str());
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
  r.out = read_file(dir.path() / "stdout");
  r.err = read_file(dir.path() / "stderr");
  return r;
}

struct ShellResult {
  int status = -1;  // exit code, or -1 when the command did not exit normally
  std::string output;
};

#if !defined(_WIN32)
// Runs a shell command line and collects its standard output (and its
// standard error too when `with_stderr`). POSIX only: tests that use it
// skip themselves on Windows (HOSTGEN_SKIP_WITHOUT_POSIX) or are not built there.
inline ShellResult run_shell(const std::string& command, bool with_stderr = true) {
  ShellResult r;
  FILE* pipe = ::popen((with_stderr ? command + " 2>&1" : command).c_str(), "r");
  if (pipe == nullptr) return r;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) r.output.append(buf, n);
  int raw = ::pclose(pipe);
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return r;
}
#endif

}  // namespace hostgen::testing_support
