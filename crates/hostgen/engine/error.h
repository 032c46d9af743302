// Generator errors and the path literal they are placed at (Panic and
// Result come from base/result.h, below the token layer).
#pragma once

#include <string>
#include <vector>

#include "base/result.h"
#include "tokens/token.h"

namespace hostgen {

// A message plus the span where the compiler reports it. Renders as
// `::core::compile_error!{"message"}` with every token carrying the span.
struct GeneratorError {
  std::string message;
  Span span;

  // The compile-error invocation for this error.
  TokenStream to_compile_error() const;

  friend bool operator==(const GeneratorError&, const GeneratorError&) = default;
};

// The inverse of to_compile_error: the compile errors an expansion holds, in
// order, at any depth. Each `compile_error ! {"message"}` (the `::core::`
// before it is not required) gives its message and the literal's span. One
// whose argument is not a single string literal gives an empty message at
// the `compile_error` identifier, so that a check of the messages fails on
// it rather than miss it.
std::vector<GeneratorError> find_compile_errors(const TokenStream& expansion);

// The single string literal of a file-driven macro call: its value (escapes
// resolved) and its span.
struct PathLiteral {
  std::string value;
  Span span;
};

}  // namespace hostgen
