// Checks shared by the fuzz targets. A failed check aborts, which libFuzzer
// reports as a crash with the input that caused it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "tokens/lexer.h"
#include "tokens/literal.h"
#include "tokens/printer.h"
#include "tokens/token.h"

namespace hostgen::fuzz {

[[noreturn]] inline void fail(std::string_view what, std::string_view detail = {}) {
  std::fprintf(stderr, "invariant violated: %.*s\n", static_cast<int>(what.size()), what.data());
  if (!detail.empty()) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(detail.size()), detail.data());
  }
  std::abort();
}

inline void check(bool ok, std::string_view what, std::string_view detail = {}) {
  if (!ok) fail(what, detail);
}

// Printing `tokens` both ways and lexing the text must give the same tokens.
inline void check_prints_back(const TokenStream& tokens) {
  for (bool pretty : {true, false}) {
    std::string text = pretty ? print_pretty(tokens) : print_compact(tokens);
    Result<TokenStream, LexError> again = lex(text);
    if (!again) {
      fail(pretty ? "print_pretty output does not lex" : "print_compact output does not lex",
           again.error().message + " at offset " + std::to_string(again.error().offset) + " of:\n" +
               text);
    }
    if (!(again.value() == tokens)) {
      fail(pretty ? "print_pretty output lexes to other tokens"
                  : "print_compact output lexes to other tokens",
           text + "\nlexes back as:\n" + print_compact(again.value()));
    }
  }
}

// A structural hash of a token tree (kinds, texts, spacing, delimiters; no
// spans), matching TokenTree equality.
inline std::uint64_t tree_hash(const TokenTree& t, std::uint64_t h = 1469598103934665603ull) {
  auto mix = [&h](std::string_view bytes) {
    for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
    h = (h ^ 0xff) * 1099511628211ull;
  };
  char tag[2] = {static_cast<char>('0' + static_cast<int>(t.kind())), 0};
  switch (t.kind()) {
    case TokenKind::Ident:
      tag[1] = t.ident().is_raw() ? 'r' : 'n';
      mix(std::string_view(tag, 2));
      mix(t.ident().text());
      break;
    case TokenKind::Punct:
      tag[1] = t.punct().spacing() == Spacing::Joint ? 'j' : 'a';
      mix(std::string_view(tag, 2));
      h = (h ^ static_cast<unsigned char>(t.punct().ch())) * 1099511628211ull;
      break;
    case TokenKind::Literal:
      mix(std::string_view(tag, 1));
      mix(t.literal().text());
      break;
    case TokenKind::Group:
      tag[1] = static_cast<char>('0' + static_cast<int>(t.group().delimiter()));
      mix(std::string_view(tag, 2));
      for (const TokenTree& inner : t.group().stream()) h = tree_hash(inner, h);
      mix("end");
      break;
  }
  return h;
}

// Like check_prints_back, for streams that repeat large parts across inputs
// (generators' fixed output): top-level groups already checked in an earlier
// call are skipped, each run of other trees is checked as one stream. Only
// groups are skipped: a group prints and lexes on its own, while a Joint
// punct must stay next to the punct after it.
class PrintBackCache {
 public:
  void check(const TokenStream& tokens) {
    if (seen_.size() > 1'000'000) seen_.clear();
    TokenStream fresh;
    auto flush = [&] {
      if (!fresh.empty()) check_prints_back(fresh);
      fresh = TokenStream();
    };
    std::vector<std::uint64_t> added;
    for (const TokenTree& t : tokens) {
      if (!t.is_group()) {
        fresh.push(t);
        continue;
      }
      std::uint64_t h = tree_hash(t);
      if (seen_.count(h)) {
        flush();
      } else {
        fresh.push(t);
        added.push_back(h);
      }
    }
    flush();
    seen_.insert(added.begin(), added.end());
  }

 private:
  std::unordered_set<std::uint64_t> seen_;
};

}  // namespace hostgen::fuzz
