/*
 * Fetches the old text of a file by running git as a child process and sorting the outcome into
 * text or error. The path is split into a directory for git to run in and a name looked up there.
 * A failed start, a nonzero exit and success each fill just one of the result's two fields.
 */
#include "git_revision.h"

#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace hostgen::cli::diff {
namespace {

bool is_separator(char c) {
#if defined(_WIN32)
  return c == '/' || c == '\\';
#else
  return c == '/';
#endif
}

// git's first line on stderr without its "fatal: " or "error: ".
std::string first_line(std::string_view err) {
  err = err.substr(0, err.find('\n'));
  if (!err.empty() && err.back() == '\r') err.remove_suffix(1);
  for (std::string_view prefix : {"fatal: ", "error: "}) {
    if (err.substr(0, prefix.size()) == prefix) err.remove_prefix(prefix.size());
  }
  return std::string(err);
}

}  // namespace

std::optional<std::string> unusable_revision(const std::string& revision) {
  if (revision.empty()) return "a revision is needed";
  if (revision[0] == '-') return "a revision does not begin with '-'";
  return std::nullopt;
}

RevisionText read_at_revision(const std::string& revision, const std::string& path) {
  std::size_t slash = path.size();
  while (slash > 0 && !is_separator(path[slash - 1])) --slash;
  // `/a/b/env.json` splits into `/a/b/` and `env.json`; a bare `env.json` has no separator and
  // runs in `.`.
  const std::string dir = slash == 0 ? "." : path.substr(0, slash);
  // "./NAME" is relative to the directory git runs in, not to the
  // repository's top.
  const std::string object = revision + ":./" + path.substr(slash);
  platform::ErrorCode error = 0;
  // `--no-textconv` keeps git from passing the content through a configured text conversion, which
  // would shift the offsets.
  std::optional<platform::ProcessOutcome> run =
      platform::run_process({"git", "-C", dir, "show", "--no-textconv", object}, error);
  RevisionText result;
  if (!run) {
    result.error = "cannot run git: " + platform::io_error_text(error);
  } else if (run->exit_status != 0) {
    result.error = first_line(run->err);
    // A failing git may print nothing, and the error must still say something.
    if (result.error.empty()) result.error = "git exited with " + std::to_string(run->exit_status);
  } else {
    result.text = std::move(run->out);
  }
  return result;
}

}  // namespace hostgen::cli::diff
