// Printing token streams as Rust source.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"
#include "tokens/lexer.h"
#include "tokens/token.h"

namespace hostgen {

// Prints readable Rust source: statements and items on their own lines,
// brace blocks indented. Lexing the result gives back the same tokens.
std::string print_pretty(const TokenStream& stream);

// The same text, handed to `sink` in chunks as it is made (so that a large
// expansion never sits in memory twice).
using PrintSink = std::function<void(std::string_view)>;
void print_pretty(const TokenStream& stream, const PrintSink& sink);

// Prints a stream that arrives in pieces (an expansion's items as they are
// made) the way print_pretty prints the whole, handing the text to `sink` as
// it is made. The few tokens the layout looks back at are copied, so no
// piece is needed after it is printed: memory follows the largest piece,
// not the stream. The one difference from
// print_pretty: the top level is never laid out as a list of match arms,
// which a stream of items never is.
//
//   PiecewisePrinter p(sink);
//   p.print_text(first_items_text);  // lexed, without building trees
//   p.print(error_tokens);
//   p.finish();  // the last token and the final newline
class PiecewisePrinter {
 public:
  explicit PiecewisePrinter(PrintSink sink);
  ~PiecewisePrinter();
  PiecewisePrinter(const PiecewisePrinter&) = delete;
  PiecewisePrinter& operator=(const PiecewisePrinter&) = delete;

  // Prints Rust source text as its tokens; neither the text nor the trees
  // are needed once the call returns. Text that does not lex prints nothing
  // and gives the error.
  Result<void, LexError> print_text(std::string_view text);
  void print(const TokenStream& piece);
  void finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Prints on one line with single spaces where needed; lexes back the same.
std::string print_compact(const TokenStream& stream);

}  // namespace hostgen
