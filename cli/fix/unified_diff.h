// A unified diff of two versions of one text, as `diff -u` and git print
// it, with three lines of context around each change.
#pragma once

#include <string>
#include <string_view>

namespace hostgen::cli::fix {

// The diff from `before` to `after`, headed "--- a/NAME" and "+++ b/NAME"
// (an absolute NAME without the a/ and b/);
// empty when the texts are equal. Changes that keep the line count (the
// fixer's, which rewrite values within their lines) are shown line by line;
// others as one hunk from the first changed line to the last.
//
//   unified_diff("f.json", "a\nb\n", "a\nc\n")
//     -> "--- a/f.json\n+++ b/f.json\n@@ -1,2 +1,2 @@\n a\n-b\n+c\n"
std::string unified_diff(std::string_view name, std::string_view before, std::string_view after);

}  // namespace hostgen::cli::fix
