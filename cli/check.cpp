// `hostgen check`: loads host-interface descriptions the way the macros do,
// runs the linter's rules (lint/), reports every problem, and prints a
// one-line summary per valid description.
#include <cerrno>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "args.h"
#include "commands.h"
#include "hostgen.h"
#include "lint/lint.h"
#include "output.h"
#include "platform/platform.h"
#include "reporter.h"

namespace hostgen::cli {
namespace {

constexpr const char* kCheckUsage =
    "Usage: hostgen check [OPTIONS] PATH...\n"
    "\n"
    "Loads each host-interface description PATH as the macros do and validates\n"
    "it, reporting every problem on stderr. For each valid one prints a line:\n"
    "  PATH: N modules, N functions, N value types\n"
    "\n"
    "Options:\n"
    "  --manifest-dir DIR        resolve relative paths against DIR (in place of\n"
    "                            CARGO_MANIFEST_DIR; outside cargo, with neither,\n"
    "                            against the current directory)\n"
    "  --deny-warnings           warnings make the exit status 1\n"
    "  --message-format FORMAT   human (default) or json: one JSON object a line\n"
    "  --color WHEN              auto (default; off when NO_COLOR is set), always,\n"
    "                            never\n"
    "  --                        ends the options\n"
    "\n"
    "Exit status: 0 every description is valid; 1 errors were found (or, with\n"
    "--deny-warnings, warnings); 2 usage error or output that fails; 101 the\n"
    "loader panicked or memory ran out.\n";

std::string counted(std::size_t n, std::string_view noun) {
  std::string text = std::to_string(n) + " " + std::string(noun);
  if (n != 1) text += "s";
  return text;
}

// "PATH: 11 modules, 187 functions, 42 value types": value types are the
// distinct texts among all argument and return types.
std::string summary(const std::string& path, const Root& root) {
  std::size_t functions = 0;
  std::unordered_set<std::string_view> types;
  for (const Module& m : root.modules) {
    functions += m.functions.size();
    for (const Function& f : m.functions) {
      types.insert(f.return_);
      for (const Arg& a : f.args) types.insert(a.type);
    }
  }
  return path + ": " + counted(root.modules.size(), "module") + ", " +
         counted(functions, "function") + ", " + counted(types.size(), "value type");
}

// The description file, opened again for the excerpts under its
// diagnostics: only the bytes around each position are read, so that a
// diagnostic costs the same whatever the file's size.
class SourceFile {
 public:
  explicit SourceFile(const std::string& path)
      : file_(platform::open_for_reading(abs_from_rel_to_manifest(path)).file) {}

  // The bytes from `offset - kAround` to `offset + kAround` (clipped to the
  // file); `start` is set to where they begin.
  std::string around(std::size_t offset, std::size_t& start) const {
    start = offset > kAround ? offset - kAround : 0;
    std::string text(offset - start + kAround, '\0');
    text.resize(read_at(start, text.data(), text.size()));
    return text;
  }

  // The offset of a line and byte column (both from 1), found by reading
  // the file up to that line; nullopt past its end.
  std::optional<std::size_t> offset_of(std::uint32_t line, std::uint32_t column) const {
    std::size_t line_start = 0, pos = 0;
    std::uint32_t at_line = 1;
    char buffer[64 * 1024];
    while (at_line < line) {
      std::size_t n = read_at(pos, buffer, sizeof buffer);
      if (n == 0) return std::nullopt;
      for (std::size_t i = 0; i < n && at_line < line; ++i) {
        if (buffer[i] == '\n') {
          ++at_line;
          line_start = pos + i + 1;
        }
      }
      pos += n;
    }
    return line_start + (column == 0 ? 0 : column - 1);
  }

 private:
  static constexpr std::size_t kAround = 256;

  std::size_t read_at(std::size_t offset, char* to, std::size_t size) const {
    std::size_t done = 0;
    platform::ErrorCode error = 0;
    while (file_ && done < size) {
      std::optional<std::size_t> n = file_->read_at(offset + done, to + done, size - done, error);
      if (!n || *n == 0) break;
      done += *n;
    }
    return done;
  }

  // Absent when the file cannot be opened again: no excerpts then.
  std::optional<platform::ReadableFile> file_;
};

void report_all(const std::string& path, std::vector<Diagnostic>& found, Reporter& reporter) {
  std::optional<SourceFile> file;
  for (Diagnostic& d : found) {
    if (d.line == 0) {
      reporter.report(d);
      continue;
    }
    if (!file) file.emplace(path);
    // A position known only by line and column (the loader's messages).
    if (d.offset == 0 && !(d.line == 1 && d.column <= 1)) {
      if (auto offset = file->offset_of(d.line, d.column)) d.offset = *offset;
    }
    std::size_t start = 0;
    std::string text = file->around(d.offset, start);
    reporter.report(d, text, start);
  }
}

// Checks one description and reports what it finds; prints its summary when
// it holds no error.
void check(const std::string& path, Reporter& reporter, Output& out) {
  std::optional<Root> root = load_checked(path, reporter, lint::Rules::All);
  if (root) out.write(summary(path, *root) + "\n");
}

}  // namespace

std::optional<Root> load_checked(const std::string& path, Reporter& reporter, lint::Rules rules,
                                 LineIndex* lines) {
  lint::CheckResult result = lint::check_description(path, rules);
  if (lines != nullptr) *lines = std::move(result.lines);
  bool errors = false;
  for (const Diagnostic& f : result.diagnostics) errors = errors || f.level == Level::Error;
  report_all(path, result.diagnostics, reporter);
  if (errors) return std::nullopt;
  return std::move(result.root);
}

int run_check(const std::vector<std::string>& args) {
  Arguments parsed = parse_arguments(args, {"--deny-warnings"});
  if (parsed.error) return usage_error(parsed, *parsed.error, kCheckUsage);
  if (parsed.help) return print_help(kCheckUsage);
  if (parsed.positional.empty()) return usage_error(parsed, "no description named", kCheckUsage);
  set_manifest_dir(parsed);
  Reporter reporter(parsed);
  try {
    Output out(1);
    for (const std::string& path : parsed.positional) {
      check(path, reporter, out);
      out.flush();
    }
  } catch (const WriteFailed& w) {
    reporter.error("io", "writing the summary: " + os_error_text(w.err));
    return 2;
  } catch (const Panic& p) {
    reporter.panicked(p.what());
    return 101;
  } catch (const std::bad_alloc&) {
    reporter.error("out-of-memory", "out of memory checking the description");
    return 101;
  }
  if (reporter.errors() != 0) return 1;
  if (reporter.warnings() != 0 && parsed.has_flag("--deny-warnings")) return 1;
  return 0;
}

}  // namespace hostgen::cli
