// Printing token streams as Rust source.
#pragma once

#include <string>

#include "tokens/token.h"

namespace hostgen {

// Prints readable Rust source: statements and items on their own lines,
// brace blocks indented. Lexing the result gives back the same tokens.
std::string print_pretty(const TokenStream& stream);

// Prints on one line with single spaces where needed; lexes back the same.
std::string print_compact(const TokenStream& stream);

}  // namespace hostgen
