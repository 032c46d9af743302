/*
 * Runs the fixes over the given paths in turn: read the file, fix a copy in memory, print a diff
 * or write the copy back, list the applied fixes on stderr, then check the resulting text. The
 * original bytes are kept beside the copy, since both the diff and the comparison before writing
 * need them. A file that cannot be read or written is reported and the loop moves on, while the
 * exceptions caught at the end stop the whole run.
 */
#include "fix/fix_command.h"

#include <new>
#include <string>
#include <vector>

#include "commands.h"
#include "fix/fixes.h"
#include "fix/replace_file.h"
#include "fix/unified_diff.h"
#include "hostgen.h"
#include "output.h"
#include "reporter.h"
#include "text_escape.h"

namespace hostgen::cli::fix {
namespace {

// One line per fix on stderr: "PATH:L:C: fixed CODE: TITLE", or in json
// format {"$message_type":"fix","file":...,"line":L,"column":C,"code":...,
// "fix":TITLE,"applied":true} (false for --dry-run).
void report_applied(const Arguments& args, const std::string& path,
                    const std::vector<AppliedFix>& applied, bool dry_run) {
  for (const AppliedFix& a : applied) {
    std::string line;
    if (args.format == MessageFormat::Json) {
      line = "{\"$message_type\":\"fix\",\"file\":";
      append_json_string(line, path);
      line += ",\"line\":" + std::to_string(a.line) + ",\"column\":" + std::to_string(a.column) +
              ",\"code\":";
      append_json_string(line, a.fix.code);
      line += ",\"fix\":";
      append_json_string(line, a.fix.title);
      line += std::string(",\"applied\":") + (dry_run ? "false" : "true") + "}\n";
    } else {
      line = shown(path) + ":" + std::to_string(a.line) + ":" + std::to_string(a.column) + ": " +
             (dry_run ? "would fix " : "fixed ") + a.fix.code + ": " + shown(a.fix.title) + "\n";
    }
    write_stderr(line);
  }
}

}  // namespace

int run_fix(const Arguments& args, Reporter& reporter) {
  const bool dry_run = args.has_flag("--dry-run");
  // The status only rises: 1 is set only while it is still 0, so a file that could not be read (2)
  // is not hidden by findings in a later one.
  int status = 0;
  try {
    Output out(1);
    for (const std::string& path : args.positional) {
      const std::string resolved = abs_from_rel_to_manifest(path);
      std::string original;
      if (std::string err = read_file(resolved, original); !err.empty()) {
        reporter.error("read", "error reading file '" + path + "': " + err);
        status = 2;
        continue;
      }
      std::string text = original;
      std::vector<AppliedFix> applied = fix_all(path, text);
      if (dry_run) {
        out.write(unified_diff(path, original, text));
      } else if (text != original) {
        // Nothing is written when the file's content no longer equals `original`. The `continue`
        // below also skips the listing, so that no fix is announced as made in a file that kept
        // its old text.
        if (std::string err = write_if_unchanged(resolved, original, text); !err.empty()) {
          reporter.error("io", "writing '" + path + "': " + err);
          status = 2;
          continue;
        }
      }
      report_applied(args, path, applied, dry_run);
      // What is left in the fixed text, reported as check reports it.
      if (!report_check(path, lint::check_text(path, text), reporter) && status == 0) status = 1;
      out.flush();
    }
  } catch (const WriteFailed& w) {
    reporter.error("io", "writing the diff: " + os_error_text(w.err));
    return 2;
  } catch (const Panic& p) {
    reporter.panicked(p.what());
    return 101;
  } catch (const std::bad_alloc&) {
    reporter.error("out-of-memory", "out of memory fixing the description");
    return 101;
  }
  if (status == 0 && reporter.warnings() != 0 && args.has_flag("--deny-warnings")) status = 1;
  return status;
}

}  // namespace hostgen::cli::fix
