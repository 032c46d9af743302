// Sinks for hosts that read an expansion as tokens (the CLI's printer, the
// tests): each finished item's text is lexed back with the engine's lexer.
#pragma once

#include <string>
#include <vector>

#include "error.h"
#include "item_sink.h"
#include "tokens/lexer.h"
#include "tokens/printer.h"
#include "tokens/token.h"

namespace hostgen {

namespace detail {
struct SinkText {
  std::string text;
};
}  // namespace detail

// Written text that does not lex is a fault of the engine: a Panic.
[[noreturn]] void written_items_do_not_lex(const LexError& error);

// Hands on each batch of finished items as the tokens their text lexes to
// (every token at the call site), and each compile error as its
// invocation's tokens (at the error's span), in output order. The text is
// dropped once lexed.
class LexingSink : private detail::SinkText, public ItemSink {
 public:
  LexingSink() : ItemSink(SinkText::text) {}

 protected:
  ~LexingSink() = default;
  virtual void take(TokenStream&& tokens) = 0;
  void take_error(const GeneratorError& error) override { take(error.to_compile_error()); }

 private:
  void take_items() final;

  RecentTexts texts_;  // one table for every item this sink lexes
};

// Keeps every item and error, in order, in one stream.
class CollectingSink final : public LexingSink {
 public:
  TokenStream take_all() { return std::move(all_); }

 protected:
  void take(TokenStream&& tokens) override { all_.append(std::move(tokens)); }

 private:
  TokenStream all_;
};

// Prints each batch of finished items as it comes, lexed into flat tokens
// (no trees), and each compile error as its invocation's tokens, noting the
// errors in output order.
class PrintingSink final : private detail::SinkText, public ItemSink {
 public:
  PrintingSink(PiecewisePrinter& printer, std::vector<GeneratorError>& errors)
      : ItemSink(SinkText::text), printer_(printer), errors_(errors) {}

 private:
  void take_items() override;
  void take_error(const GeneratorError& error) override;

  PiecewisePrinter& printer_;
  std::vector<GeneratorError>& errors_;
};

}  // namespace hostgen
