// Export names and module sizes, as the enumeration macro checks them, but
// every violation at once.
#include "hostgen.h"
#include "lint/rules.h"

namespace hostgen::cli::lint {

void check_export_names(const Input& in, Diagnostics& out) {
  for (DescriptionProblem& p : hostgen::check_description(in.root, in.file)) {
    // The engine's problem kinds are the codes of this rule's rows.
    const Rule* r = find_rule(p.kind);
    if (r == nullptr) r = find_rule("export-name");
    out.push_back(diagnostic_at(in, RuleRef{r}, std::move(p.message), p.at));
  }
}

}  // namespace hostgen::cli::lint
