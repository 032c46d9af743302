// `hostgen doc`: writes the reference page of a description.
#include <cerrno>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "args.h"
#include "commands.h"
#include "file_output.h"
#include "hostgen.h"
#include "output.h"
#include "page.h"
#include "reporter.h"

namespace hostgen::cli {
namespace {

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
    "FILE is replaced whole once the reference is written (a failure leaves it\n"
    "as it was); it may not be the description itself.\n"
    "\n"
    "Exit status: 0 written; 1 the description cannot be read or is invalid;\n"
    "2 usage error, FILE is the description, or output that fails; 101 the\n"
    "loader panicked or memory ran out.\n";

// Writes `text` to stdout. Throws WriteFailed.
void write_to_stdout(const std::string& text) {
  Output out(1);
  out.write(text);
  out.flush();
}

}  // namespace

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
  if (auto o = parsed.value("-o")) output = o;
  set_manifest_dir(parsed);
  Reporter reporter(parsed);
  const std::string& path = parsed.positional[0];
  try {
    if (output) {
      // The description as the loader opens it (relative to the manifest
      // directory) against the output as given (relative to here).
      if (auto input = output_is_input(*output, {abs_from_rel_to_manifest(path)})) {
        reporter.error("output-is-input", output_is_input_message(*output, path));
        return 2;
      }
    }
    std::optional<Root> root = load_checked(path, reporter);
    if (!root) return 1;
    const std::string page =
        format == "markdown" ? doc::render_markdown(*root, path) : doc::render_html(*root, path);
    if (!output) {
      write_to_stdout(page);
    } else if (std::optional<std::string> error = write_whole_file(*output, page)) {
      reporter.error("io", "writing '" + *output + "': " + *error);
      return 2;
    }
    return 0;
  } catch (const WriteFailed& w) {
    reporter.error("io", "writing '<stdout>': " + os_error_text(w.err));
    return 2;
  } catch (const Panic& p) {
    reporter.panicked(p.what());
  } catch (const std::bad_alloc&) {
    reporter.error("out-of-memory", "out of memory writing the reference");
  }
  return 101;
}

}  // namespace hostgen::cli
