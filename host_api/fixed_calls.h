// The host functions a macro's expansion calls whatever the description
// holds.
#pragma once

#include <string>
#include <vector>

#include "macros.h"

namespace hostgen {

// The functions whose module builders ("wasm_module_calling_" + name) the
// expansion of macro `id` calls even over a description without functions,
// in first-call order: the dispatch tests' fixed cases and the linear-memory
// test families. A builder exists only for a function the description
// holds, so a description without one of them gives an expansion that does
// not compile. Found by expanding the macro over no functions.
std::vector<std::string> functions_always_called(MacroId id);

}  // namespace hostgen
