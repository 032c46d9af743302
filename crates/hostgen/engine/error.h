// Failure values shared by the whole engine: panics, generator errors, results.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>

#include "tokens/token.h"

namespace hostgen {

// Thrown for a violated assertion, a missing manifest directory or an invalid
// identifier text. Every host catches it at its boundary and reports the
// message as a failed (panicked) macro call; nothing inside the engine catches it.
class Panic : public std::runtime_error {
 public:
  explicit Panic(const std::string& message) : std::runtime_error(message) {}
};

// A message plus the span where the compiler reports it. Renders as
// `::core::compile_error!{"message"}` with every token carrying the span.
struct GeneratorError {
  std::string message;
  Span span;

  // The compile-error invocation for this error.
  TokenStream to_compile_error() const;
};

// Either a value or a generator error.
template <class T>
class Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}  // NOLINT: implicit on purpose
  Result(GeneratorError error) : v_(std::in_place_index<1>, std::move(error)) {}  // NOLINT

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  const GeneratorError& error() const& { return std::get<1>(v_); }
  GeneratorError&& error() && { return std::get<1>(std::move(v_)); }

 private:
  std::variant<T, GeneratorError> v_;
};

// The single string literal of a file-driven macro call: its value (escapes
// resolved) and its span.
struct PathLiteral {
  std::string value;
  Span span;
};

}  // namespace hostgen
