#include "lexing_sink.h"

#include <utility>

#include "base/result.h"

namespace hostgen {

void LexingSink::take_items() {
  Result<TokenStream, LexError> lexed = lex(SinkText::text, texts_);
  if (!lexed) {
    throw Panic("the engine wrote items that do not lex: " + lexed.error().message);
  }
  SinkText::text.clear();
  restart_text();
  take(std::move(lexed).value());
}

}  // namespace hostgen
