// Export names and module sizes, as the enumeration macro checks them, but
// every violation at once. A function whose export is not its position's
// gets that name as a certain fix: the macro accepts no other.
#include <iterator>

#include "hostgen.h"
#include "lint/rules.h"
#include "text_escape.h"

namespace hostgen::cli::lint {
namespace {

// The export that the position of `f` in its module dictates; nothing for
// a function past the limit (or not found).
std::optional<std::string> positional_export(const Root& root, const Function* f) {
  for (const Module& m : root.modules) {
    if (m.functions.empty() || f < m.functions.data() ||
        f >= m.functions.data() + m.functions.size()) {
      continue;
    }
    return plan::expected_export_name(static_cast<std::size_t>(f - m.functions.data()));
  }
  return std::nullopt;
}

}  // namespace

void check_export_names(const Input& in, Diagnostics& out) {
  for (DescriptionProblem& p : hostgen::check_description(in.root, in.file)) {
    // The engine's problem kinds are the codes of this rule's rows.
    std::size_t row = rule_index(p.kind);
    if (row == std::size(kRules)) row = rule_index("export-name");
    Diagnostic d = diagnostic_at(in, RuleRef{row}, std::move(p.message), p.at);
    if (p.kind == "export-name" && p.function != nullptr && p.at.known()) {
      std::optional<std::string> expected = positional_export(in.root, p.function);
      if (expected && *expected != p.function->export_) {
        std::string replacement;
        append_json_string(replacement, *expected);
        d.notes.push_back(suggestion("its position makes it " + quoted(*expected),
                                     value_span(in, p.at), std::move(replacement),
                                     Applicability::MachineApplicable));
      }
    }
    out.push_back(std::move(d));
  }
}

}  // namespace hostgen::cli::lint
