// Export names and module sizes, as the enumeration macro checks them, but
// every violation at once.
#include "hostgen.h"
#include "lint/rules.h"

namespace hostgen::cli::lint {

void check_export_names(const Input& in, Diagnostics& out) {
  for (DescriptionProblem& p : hostgen::check_description(in.root, in.file)) {
    out.push_back(diagnostic_at(in, Level::Error, std::string(p.kind), std::move(p.message), p.at));
  }
}

}  // namespace hostgen::cli::lint
