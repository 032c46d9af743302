// The text a file had at a revision of the git repository that holds it,
// for `hostgen diff --against REV PATH`.
#pragma once

#include <optional>
#include <string>

namespace hostgen::cli::diff {

// A revision that may be handed to git: not empty and not beginning with '-'
// (git would take that for an option). Nothing when it is fine, else why not.
std::optional<std::string> unusable_revision(const std::string& revision);

struct RevisionText {
  std::optional<std::string> text;  // the file's bytes at the revision
  std::string error;                // when there is no text: why, in git's words
};

// Runs `git -C DIR show REVISION:./NAME`, where DIR and NAME are the
// directory and the name of `path` (as opened: relative ones against the
// current directory), as a process with an argument vector: no shell ever
// reads the revision or the path. The errors are git's own first line, such
// as "not a git repository (or any of the parent directories): .git" or
// "path 'env.json' exists on disk, but not in 'HEAD~1'", or that git could
// not be run.
RevisionText read_at_revision(const std::string& revision, const std::string& path);

}  // namespace hostgen::cli::diff
