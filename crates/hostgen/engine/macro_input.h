// One cursor over a macro's input tokens, shared by the path-literal parser
// and the metadata parser, with the messages of Rust's own macro parsers:
//
//   ledger_protocol_version: 21, pre_release_version: 0
//                                                      ^ "expected `,`" (call site)
//   ledger_protocol_version: 21,
//                               ^ "unexpected end of input, expected identifier"
//
// A missing token of a kind (identifier, integer or string literal) at the
// end of the input reads "unexpected end of input, expected KIND"; a missing
// punctuation reads "expected `P`" wherever it is missing. Errors point at
// the offending token, or at the call site when the input has ended.
// None-delimited groups (what `macro_rules!` wraps forwarded fragments in)
// are looked through as if their tokens were written inline; other groups
// are single tokens.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "error.h"
#include "tokens/token.h"

namespace hostgen {

class InputCursor {
 public:
  // `input` must outlive the cursor.
  explicit InputCursor(const TokenStream& input);

  // The next token, or nullptr at the end of the input.
  const TokenTree* peek() const;
  // The token after it, or nullptr.
  const TokenTree* peek_second() const;
  void bump();

  // An identifier's text as the compiler displays it (`r#` kept). Keywords
  // and `_` are refused ("expected identifier, found keyword `fn`").
  Result<std::string> ident();
  // One punctuation character; its spacing does not matter (the `:` of
  // `::` counts as a `:`). Gives its span.
  Result<Span> punct(char ch);
  // An integer literal's value as u64 (any base, suffix ignored); a value
  // that does not fit is an error at the literal with the number parser's
  // message. A `-` directly before an integer literal makes a negative
  // literal, which no unsigned value holds.
  Result<std::uint64_t> integer();
  // A string literal (raw forms too): its value and span.
  Result<PathLiteral> string_literal();
  // Success when no token is left, otherwise "unexpected token" at the
  // first one.
  Result<void> finish() const;

 private:
  // "expected WHAT" at the next token, or "unexpected end of input,
  // expected WHAT" at the call site.
  GeneratorError expected_token(std::string_view what) const;
  // Steps into None-delimited groups and out of finished streams until the
  // top of the stack is a token to read or the stack is empty.
  void settle();

  // The streams being read, outermost first, each with its next index.
  // Iterative, so that deeply nested input cannot exhaust the stack.
  std::vector<std::pair<const TokenStream*, std::size_t>> stack_;
};

}  // namespace hostgen
