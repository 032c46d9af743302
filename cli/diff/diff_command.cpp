// `hostgen diff`: compares two descriptions and reports what a contract
// built against the old one would see change.
#include <algorithm>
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

// The description at `path` as it was at git revision `revision`, named
// `label` in what is reported; its problems are reported as the loader's.
std::optional<Root> load_at_revision(const std::string& revision, const std::string& path,
                                     const std::string& label, Reporter& reporter,
                                     LineIndex& lines) {
  // Resolved against the manifest directory, as the loader does for a description, so both sides
  // of the comparison start from the same path.
  diff::RevisionText old = diff::read_at_revision(revision, abs_from_rel_to_manifest(path));
  if (!old.text) {
    reporter.error(
        "git", "cannot read '" + path + "' at revision '" + revision + "' from git: " + old.error);
    return std::nullopt;
  }
  // Filled before parsing: the parse error below needs it to turn an offset into a line, and on
  // success the caller uses it to place the changes.
  lines = LineIndex(*old.text);
  Result<Root, json::Error> root = parse_description(*old.text);
  if (root) return std::move(root).value();
  const json::Error& e = root.error();
  Diagnostic d;
  d.code = "parse";
  d.message = std::string(e.text());
  // An error can lie at the very end of the text, so both ends of the span are clamped to its
  // size. In a 10-byte text, offset 4 gives the span 4 to 5 and offset 10 gives the empty span 10
  // to 10.
  const std::size_t at = std::min(e.offset(), old.text->size());
  d.primary = Label{Span{label, at, std::min(at + 1, old.text->size())}, ""};
  reporter.report(d, Sources(label, lines));
  return std::nullopt;
}

}  // namespace

// Returns 0 when no change is breaking, 1 when at least one is, and 2 when either description
// could not be loaded. Wrong arguments throw UsageError before a description is read.
int run_diff(const Arguments& parsed, Reporter& reporter) {
  const std::string format = parsed.value("--format").value_or("text");
  if (auto why = invalid_value(format, "--format", {"text", "json", "markdown", "diagnostics"})) {
    throw UsageError{*why};
  }
  const std::optional<std::string> against = parsed.value("--against");
  if (against) {
    if (std::optional<std::string> why = diff::unusable_revision(*against)) {
      throw UsageError{"invalid revision `" + *against + "` for `--against`: " + *why};
    }
    if (parsed.positional.size() != 1) {
      throw UsageError{"diff --against REV compares one description, PATH"};
    }
  } else if (parsed.positional.size() != 2) {
    throw UsageError{"diff compares two descriptions, OLD and NEW"};
  }
  set_manifest_dir(parsed);
  LineIndex old_lines, new_lines;
  const std::string& new_file = parsed.positional.back();
  // With `--against` the one path serves as both sides, and the old one is labelled like
  // `HEAD~1:env.json`, which keeps the two apart in the report.
  diff::Files files{against ? *against + ":" + new_file : parsed.positional[0], new_file};
  std::optional<Root> old_root =
      against ? load_at_revision(*against, new_file, files.old_file, reporter, old_lines)
              : load_checked(files.old_file, reporter, lint::Rules::Structure, &old_lines);
  // Loaded even if the old side failed, so that one run reports the problems of both; the check
  // for failure comes afterwards.
  std::optional<Root> new_root =
      load_checked(files.new_file, reporter, lint::Rules::Structure, &new_lines);
  // The texts as read, for the places' lines and columns.
  const SourceText old_text(old_lines), new_text(new_lines);
  // Files holds bare pointers, so these two locals must outlive each use of `files`.
  files.old_text = &old_text;
  files.new_text = &new_text;
  if (!old_root || !new_root) return 2;
  std::vector<diff::Change> changes = diff::compare(*old_root, *new_root);
  Output out(1);
  if (format == "diagnostics") {
    // A diagnostic may point into either text, so both are registered, under the names its spans
    // carry.
    Sources sources(files.new_file, new_lines);
    sources.add(files.old_file, old_lines);
    const bool colour = use_colour(parsed.colour, 1);
    for (const diff::Change& c : changes) {
      const Diagnostic d = diff::as_diagnostic(c, files);
      // `--format` has already chosen diagnostics; parsed.format is a separate setting that picks
      // JSON or text for them.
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
}

}  // namespace hostgen::cli
