// Lexer for Rust source text into token streams.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"
#include "tokens/token.h"

namespace hostgen {

struct LexError {
  std::string message;
  std::size_t offset = 0;  // byte offset of the offending character
};

struct LexOptions {
  // When set, every token gets the span id `offset + 1` of its first byte
  // (the CLI's convention); otherwise every token gets the call site.
  bool spans_from_offsets = false;
};

// Lexes a whole text. Covers identifiers (raw too), lifetimes, punctuation
// with Joint/Alone spacing, every string/char/byte/C-string literal form,
// numbers with suffixes, nested block comments and doc comments (which become
// `#[doc = r"..."]` attributes as the compiler makes them). Fails on
// unterminated literals or comments, unbalanced delimiters, invalid UTF-8 and
// stray characters, giving the first fault.
//
// Example: lex("fn f() -> u8 { 1 }") gives `fn`, `f`, (), '-' Joint, '>',
// `u8`, {1}.
Result<TokenStream, LexError> lex(std::string_view text, LexOptions options = {});

// The texts of recently lexed identifiers and literals, in a fixed number of
// slots chosen by hash: a text seen again shares the slot's heap text, so
// that repeated names (keywords, common identifiers, small numbers) cost a
// token each rather than a token and an allocation. A slot holds the last
// text that hashed to it. A reader that lexes many texts (an expansion item
// by item) keeps one table for all of them instead of filling a new one
// per text; the table is its own, never shared between callers.
class RecentTexts {
 public:
  SharedText get(std::string_view text);

 private:
  static constexpr std::size_t kSlots = 1024;
  std::array<SharedText, kSlots> slots_;
};

// lex() with the caller's table of recent texts.
Result<TokenStream, LexError> lex(std::string_view text, RecentTexts& texts,
                                  LexOptions options = {});

// Converts a byte offset to a 1-based line and a 1-based column counted in
// characters (not bytes).
struct LineColumn {
  std::size_t line;
  std::size_t column;
};
LineColumn line_column(std::string_view text, std::size_t offset);

}  // namespace hostgen
