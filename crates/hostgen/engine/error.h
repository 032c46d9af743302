// Generator errors and the path literal they are placed at (Panic and
// Result come from base/result.h, below the token layer).
#pragma once

#include <string>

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
};

// The single string literal of a file-driven macro call: its value (escapes
// resolved) and its span.
struct PathLiteral {
  std::string value;
  Span span;
};

}  // namespace hostgen
