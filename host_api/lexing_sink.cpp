/*
 * Lexes each batch of written items, into a token stream for take() or straight into the printer,
 * then empties the text buffer for the next batch.
 */
#include "lexing_sink.h"

#include <utility>

#include "base/result.h"

namespace hostgen {

void written_items_do_not_lex(const LexError& error) {
  throw Panic("the engine wrote items that do not lex: " + error.message);
}

void LexingSink::take_items() {
  Result<TokenStream, LexError> lexed = lex(SinkText::text, texts_);
  if (!lexed) written_items_do_not_lex(lexed.error());
  SinkText::text.clear();
  restart_text();
  take(std::move(lexed).value());
}

void PrintingSink::take_items() {
  Result<void, LexError> printed = printer_.print_text(SinkText::text);
  if (!printed) written_items_do_not_lex(printed.error());
  // The printer has copied the tokens it still looks back at, so none of them views this text any
  // more.
  SinkText::text.clear();
  restart_text();
}

void PrintingSink::take_error(const GeneratorError& error) {
  errors_.push_back(error);
  printer_.print(error.to_compile_error());
}

}  // namespace hostgen
