// `hostgen doc`: writes the reference page of a description.
#include <cerrno>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "args.h"
#include "commands.h"
#include "hostgen.h"
#include "output.h"
#include "page.h"
#include "reporter.h"

namespace hostgen::cli {
namespace {

// Written to stdout for `--help` and handed to usage_error with a bad command line. The exit
// statuses in its last lines are the ones run_doc returns, so the two have to change together.
constexpr const char* kDocUsage =
    "Usage: hostgen doc [OPTIONS] PATH [-o FILE]\n"
    "\n"
    "Writes the reference of the host-interface description PATH: every module\n"
    "and function with its export pair, name, arguments and types, return type,\n"
    "protocol range and docs, an index by module and the value types in use.\n"
    "HTML (the default) is one self-contained page with a search box; it loads\n"
    "nothing from anywhere.\n"
    "\n"
    "Options:\n"
    "  -o, --output FILE         write to FILE (default: stdout)\n"
    "  --format FORMAT           html (default) or markdown\n"
    "  --manifest-dir DIR        resolve relative paths against DIR (in place of\n"
    "                            CARGO_MANIFEST_DIR; outside cargo, with neither,\n"
    "                            against the current directory)\n"
    "  --message-format FORMAT   problems of the description: human (default)\n"
    "                            or json, as `hostgen check` reports them\n"
    "  --color WHEN              auto (default), always, never\n"
    "  --                        ends the options\n"
    "\n"
    "Exit status: 0 written; 1 the description cannot be read or is invalid;\n"
    "2 usage error or output that fails; 101 the loader panicked or memory ran\n"
    "out.\n";

// Writes `text` to `path` (created or truncated) or, without a path, to
// stdout. Throws WriteFailed.
void write_to(const std::optional<std::string>& path, const std::string& text) {
  // No path means file descriptor 1. The flush belongs to this call, so that a write which fails
  // late still surfaces as WriteFailed inside run_doc's try block.
  if (!path) {
    Output out(1);
    out.write(text);
    out.flush();
    return;
  }
  // A nonzero result of write_file is the system error number. Turning it into WriteFailed gives
  // files and stdout the same error path.
  if (int err = write_file(*path, text)) throw WriteFailed{err};
}

}  // namespace

// Command line problems return before the description is touched. Loading and rendering both
// finish before write_to runs, so an invalid description or a failed rendering leaves an existing
// output file as it was.
int run_doc(const std::vector<std::string>& args) {
  Arguments parsed = parse_arguments(args, {}, {"--format", "-o", "--output"});
  if (parsed.error) return usage_error(parsed, *parsed.error, kDocUsage);
  if (parsed.help) return print_help(kDocUsage);
  const std::string format = parsed.value("--format").value_or("html");
  if (format != "html" && format != "markdown") {
    return usage_error(parsed,
                       "invalid value `" + format + "` for `--format` (expected html or markdown)",
                       kDocUsage);
  }
  if (parsed.positional.size() != 1) {
    return usage_error(parsed, "doc takes one description PATH", kDocUsage);
  }
  std::optional<std::string> output = parsed.value("--output");
  // With both spellings given, `-o` wins over `--output`, whatever their order on the command
  // line.
  if (auto o = parsed.value("-o")) output = o;
  // Must come before load_checked, which resolves relative paths against this directory.
  set_manifest_dir(parsed);
  Reporter reporter(parsed);
  const std::string& path = parsed.positional[0];
  try {
    std::optional<Root> root = load_checked(path, reporter);
    if (!root) return 1;
    write_to(output, format == "markdown" ? doc::render_markdown(*root, path)
                                          : doc::render_html(*root, path));
    return 0;
  } catch (const WriteFailed& w) {
    reporter.error("io", "writing '" + output.value_or("<stdout>") + "': " + os_error_text(w.err));
    return 2;
  } catch (const Panic& p) {
    reporter.panicked(p.what());
  } catch (const std::bad_alloc&) {
    reporter.error("out-of-memory", "out of memory writing the reference");
  }
  // Reached from the Panic and out-of-memory handlers, which report and then fall through to here.
  return 101;
}

}  // namespace hostgen::cli
