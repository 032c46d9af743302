// `hostgen diff`: compares two descriptions and reports what a contract
// built against the old one would see change.
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "args.h"
#include "commands.h"
#include "compare.h"
#include "hostgen.h"
#include "output.h"
#include "render.h"
#include "report.h"
#include "reporter.h"
#include "sources.h"

namespace hostgen::cli {
namespace {

constexpr const char* kDiffUsage =
    "Usage: hostgen diff [OPTIONS] OLD NEW\n"
    "\n"
    "Compares two host-interface descriptions as contracts see them: a host\n"
    "function is imported by its module export and its positional function\n"
    "export. Reports breaking changes (a function gone or moved to another\n"
    "export, its arguments or return type changed, its protocol range narrowed,\n"
    "a module's export changed), warnings (a new function without\n"
    "min_supported_protocol) and compatible changes (functions appended,\n"
    "renames with the same signature, docs), each with its place in both files.\n"
    "A run of insertions, removals or moves in a module is one change that\n"
    "lists the functions whose exports it shifted.\n"
    "\n"
    "Options:\n"
    "  --format FORMAT           the report: text (default), json (one object),\n"
    "                            markdown (for a pull-request comment) or\n"
    "                            diagnostics (each change as a diagnostic, in\n"
    "                            rustc's JSON shape with --message-format json)\n"
    "  --manifest-dir DIR        resolve relative paths against DIR (in place of\n"
    "                            CARGO_MANIFEST_DIR; outside cargo, with neither,\n"
    "                            against the current directory)\n"
    "  --message-format FORMAT   problems of the descriptions: human (default)\n"
    "                            or json, as `hostgen check` reports them\n"
    "  --color WHEN              auto (default), always, never\n"
    "  --                        ends the options\n"
    "\n"
    "Exit status: 0 compatible (warnings allowed); 1 something is breaking;\n"
    "2 usage error, a description that cannot be read or is invalid, or output\n"
    "that fails.\n";

}  // namespace

int run_diff(const std::vector<std::string>& args) {
  Arguments parsed = parse_arguments(args, {}, {"--format"});
  if (parsed.error) return usage_error(parsed, *parsed.error, kDiffUsage);
  if (parsed.help) return print_help(kDiffUsage);
  const std::string format = parsed.value("--format").value_or("text");
  if (format != "text" && format != "json" && format != "markdown" && format != "diagnostics") {
    return usage_error(parsed,
                       "invalid value `" + format +
                           "` for `--format` (expected text, json, markdown or diagnostics)",
                       kDiffUsage);
  }
  if (parsed.positional.size() != 2) {
    return usage_error(parsed, "diff compares two descriptions, OLD and NEW", kDiffUsage);
  }
  set_manifest_dir(parsed);
  Reporter reporter(parsed);
  try {
    diff::Files files{parsed.positional[0], parsed.positional[1]};
    LineIndex old_lines, new_lines;
    std::optional<Root> old_root =
        load_checked(files.old_file, reporter, lint::Rules::Structure, &old_lines);
    std::optional<Root> new_root =
        load_checked(files.new_file, reporter, lint::Rules::Structure, &new_lines);
    // The texts as read, for the places' lines and columns.
    const SourceText old_text(old_lines), new_text(new_lines);
    files.old_text = &old_text;
    files.new_text = &new_text;
    if (!old_root || !new_root) return 2;
    std::vector<diff::Change> changes = diff::compare(*old_root, *new_root);
    Output out(1);
    if (format == "diagnostics") {
      Sources sources(files.new_file, new_lines);
      sources.add(files.old_file, old_lines);
      const bool colour = use_colour(parsed.colour, 1);
      for (const diff::Change& c : changes) {
        const Diagnostic d = diff::as_diagnostic(c, files);
        out.write(parsed.format == MessageFormat::Json ? render_json(d, sources)
                                                       : render_text(d, sources, colour));
      }
    } else {
      out.write(format == "json"       ? diff::render_json(changes, files)
                : format == "markdown" ? diff::render_markdown(changes, files)
                                       : diff::render_text(changes, files));
    }
    out.flush();
    for (const diff::Change& c : changes) {
      if (c.severity == diff::Severity::Breaking) return 1;
    }
    return 0;
  } catch (const WriteFailed& w) {
    reporter.error("io", "writing the report: " + os_error_text(w.err));
  } catch (const Panic& p) {
    reporter.panicked(p.what());
  } catch (const std::bad_alloc&) {
    reporter.error("out-of-memory", "out of memory comparing the descriptions");
  }
  return 2;
}

}  // namespace hostgen::cli
