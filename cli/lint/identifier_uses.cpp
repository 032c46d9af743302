/*
 * Walks the macro ids from 0 up to `kMacroCount`, to name those set in a mask or to pass on their
 * identifier uses.
 */
#include "lint/identifier_uses.h"

#include <vector>

#include "wording.h"

namespace hostgen::cli::lint {

std::string macro_list(MacroSet macros) {
  std::vector<std::string> names;
  for (std::uint32_t id = 0; id < kMacroCount; ++id) {
    if (macros & (MacroSet{1} << id)) names.emplace_back(macro_name(static_cast<MacroId>(id)));
  }
  return listed(names, "and");
}

void for_each_identifier_use(const Root& root,
                             const std::function<void(const IdentifierUse&)>& visit) {
  // One buffer serves all macros and is cleared between them, so `visit` must not keep a reference
  // to its argument.
  std::vector<IdentUse> uses;
  for (std::uint32_t id = 0; id < kMacroCount; ++id) {
    uses.clear();
    identifier_uses(static_cast<MacroId>(id), root, uses);
    for (const IdentUse& use : uses) visit(use);
  }
}

}  // namespace hostgen::cli::lint
