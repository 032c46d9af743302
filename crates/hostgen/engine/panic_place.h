// Where in the description a panic of a file-driven macro comes from.
#pragma once

#include <string>
#include <string_view>

#include "error.h"
#include "macros.h"

namespace hostgen {

// `message`, the panic of macro `id` over the description the literal
// names, followed by the place of the text that caused it when one did:
//   `"get-ledger-sequence"` is not a valid identifier (function name at env.json:9:34)
//   `"1x"` is not a valid identifier (argument type of function "f" at env.json:4:30)
// The description is read again to find the text and its line and column
// (in characters), so the macro's own run keeps no positions beyond the
// records' offsets; a message no text explains comes back unchanged.
std::string placed_panic(MacroId id, const PathLiteral& literal, std::string_view message);

}  // namespace hostgen
