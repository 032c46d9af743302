// The fixes `check --fix` applies and the language server offers: the
// machine-applicable suggestions of check's diagnostics, each an edit of
// the bytes of one value or key, so that formatting, member order, unknown
// members and white space stay as they are. The rules make them where the
// reading is certain:
//
// - export-name: a function whose export is not the one its position in
//   its module dictates gets that one ("renumbering" after a function was
//   inserted, removed or moved);
// - unknown-member: a key that misspells exactly one key of its record,
//   which its object does not have yet, becomes that key;
// - unknown-type: a type that is one edit from exactly one known name
//   becomes that name.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "fix/edits.h"
#include "lint/lint.h"

namespace hostgen::cli::fix {

struct Fix {
  std::string code;  // of the diagnostic it resolves
  std::size_t at;    // where that diagnostic's span begins
  Edit edit;
  std::string title;  // e.g. `replace "0" by "1"`
  // Export renumberings of one module belong together: the index of their
  // module; kNone for a fix that stands alone.
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::size_t module = kNone;
};

// The machine-applicable fixes of `checked`, which must be the check of
// `text`; in file order.
std::vector<Fix> find_fixes(std::string_view text, const lint::CheckResult& checked);

// Applies the certain fixes of `text` (named `file` in messages) in
// rounds until none is left: a renamed member can make the text load, and
// then its exports can be renumbered. Gives what was applied in file
// order, each with the line and column (from 1) where its edit begins in
// the text it was applied to; fixes rewrite values within their lines, so
// that line is the fixed text's line too.
struct AppliedFix {
  Fix fix;
  std::size_t line, column;
};
std::vector<AppliedFix> fix_all(const std::string& file, std::string& text);

}  // namespace hostgen::cli::fix
