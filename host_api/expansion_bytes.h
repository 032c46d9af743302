// The size of an expansion, found by running the macro's generators into a
// sink that counts the text and keeps none of it.
#pragma once

#include <cstddef>

#include "description.h"
#include "macros.h"

namespace hostgen {

// Bytes of Rust text that macro `id` writes over `root` (its items as the
// compiler receives them, compile errors not counted). Counting stops at the
// first item that takes the count past `limit`: the result is then above
// `limit`, and the rest is not generated (a quadratic expansion is not run to
// its end to learn that it is too large). About a millisecond per megabyte.
std::size_t expansion_bytes(MacroId id, const Root& root, std::size_t limit);

}  // namespace hostgen
