// `hostgen diff`: compares two descriptions and reports what a contract
// built against the old one would see change.
#include <algorithm>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "args.h"
#include "commands.h"
#include "compare.h"
#include "git_revision.h"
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
    "       hostgen diff [OPTIONS] --against REV PATH\n"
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
    "With --against, OLD is PATH as it was at the git revision REV (what\n"
    "`git show REV:PATH` prints, git run directly, no shell) and NEW is PATH.\n"
    "\n"
    "Options:\n"
    "  --against REV             compare PATH with PATH at git revision REV\n"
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

// The description at `path` as it was at git revision `revision`, named
// `label` in what is reported; its problems are reported as the loader's.
std::optional<Root> load_at_revision(const std::string& revision, const std::string& path,
                                     const std::string& label, Reporter& reporter,
                                     LineIndex& lines) {
  diff::RevisionText old = diff::read_at_revision(revision, abs_from_rel_to_manifest(path));
  if (!old.text) {
    reporter.error(
        "git", "cannot read '" + path + "' at revision '" + revision + "' from git: " + old.error);
    return std::nullopt;
  }
  lines = LineIndex(*old.text);
  Result<Root, json::Error> root = parse_description(*old.text);
  if (root) return std::move(root).value();
  const json::Error& e = root.error();
  Diagnostic d;
  d.code = "parse";
  d.message = std::string(e.text());
  const std::size_t at = std::min(e.offset(), old.text->size());
  d.primary = Label{Span{label, at, std::min(at + 1, old.text->size())}, ""};
  reporter.report(d, Sources(label, lines));
  return std::nullopt;
}

}  // namespace

int run_diff(const std::vector<std::string>& args) {
  Arguments parsed = parse_arguments(args, {}, {"--format", "--against"});
  if (parsed.error) return usage_error(parsed, *parsed.error, kDiffUsage);
  if (parsed.help) return print_help(kDiffUsage);
  const std::string format = parsed.value("--format").value_or("text");
  if (format != "text" && format != "json" && format != "markdown" && format != "diagnostics") {
    return usage_error(parsed,
                       "invalid value `" + format +
                           "` for `--format` (expected text, json, markdown or diagnostics)",
                       kDiffUsage);
  }
  const std::optional<std::string> against = parsed.value("--against");
  if (against) {
    if (std::optional<std::string> why = diff::unusable_revision(*against)) {
      return usage_error(parsed, "invalid revision `" + *against + "` for `--against`: " + *why,
                         kDiffUsage);
    }
    if (parsed.positional.size() != 1) {
      return usage_error(parsed, "diff --against REV compares one description, PATH", kDiffUsage);
    }
  } else if (parsed.positional.size() != 2) {
    return usage_error(parsed, "diff compares two descriptions, OLD and NEW", kDiffUsage);
  }
  set_manifest_dir(parsed);
  Reporter reporter(parsed);
  try {
    LineIndex old_lines, new_lines;
    const std::string& new_file = parsed.positional.back();
    diff::Files files{against ? *against + ":" + new_file : parsed.positional[0], new_file};
    std::optional<Root> old_root =
        against ? load_at_revision(*against, new_file, files.old_file, reporter, old_lines)
                : load_checked(files.old_file, reporter, lint::Rules::Structure, &old_lines);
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
