// Printing token streams as Rust source.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "tokens/token.h"

namespace hostgen {

// Prints readable Rust source: statements and items on their own lines,
// brace blocks indented. Lexing the result gives back the same tokens.
std::string print_pretty(const TokenStream& stream);

// The same text, handed to `sink` in chunks as it is made (so that a large
// expansion never sits in memory twice).
using PrintSink = std::function<void(std::string_view)>;
void print_pretty(const TokenStream& stream, const PrintSink& sink);

// Prints on one line with single spaces where needed; lexes back the same.
std::string print_compact(const TokenStream& stream);

}  // namespace hostgen
