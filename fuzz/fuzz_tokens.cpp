// The Rust lexer, the printers and the literal codec over arbitrary bytes.
//
// Invariants: lexing never crashes and a failure has a message and an offset
// inside the text; printed tokens (pretty and compact) lex back to the same
// tokens; decoding any lexed literal never crashes, and a decoded string or
// integer encodes back to a literal with the same value; the encoders'
// output lexes as exactly one literal; identifier validation agrees with
// Ident::make and with the lexer.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "error.h"
#include "fuzz_support.h"
#include "tokens/ident.h"
#include "tokens/utf8.h"

namespace {

using namespace hostgen;

bool is_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    if (decode_utf8(s, i) < 0) return false;
  }
  return true;
}

// Lexes text that must be exactly one literal and gives it.
Literal lex_one_literal(const std::string& text) {
  Result<TokenStream, LexError> r = lex(text);
  fuzz::check(r.ok(), "encoder output does not lex", text);
  fuzz::check(r.value().size() == 1 && r.value()[0].is_literal(),
              "encoder output is not one literal", text);
  return r.value()[0].literal();
}

void check_string_round_trip(const std::string& value) {
  std::string text = encode_string(value);
  Literal lit = lex_one_literal(text);
  fuzz::check(lit.text() == text, "string literal lexes to another text", text);
  auto back = string_value(text);
  fuzz::check(back.has_value() && *back == value, "encoded string decodes differently", text);
}

void check_integer_round_trip(std::uint64_t v, std::string_view suffix) {
  std::string text = encode_integer(v, suffix);
  lex_one_literal(text);
  Result<IntegerValue, std::string> back = integer_value(text);
  fuzz::check(back && back.value().value == v && back.value().suffix == suffix,
              "encoded integer decodes differently", text);
}

// The suffixes an integer literal may carry. The lexer also accepts other
// words after the digits (`00b` is `00` with suffix `b`); those are refused
// by the compiler later and have no canonical encoding to round-trip.
bool is_integer_suffix(std::string_view s) {
  for (std::string_view k : {"", "u8", "u16", "u32", "u64", "u128", "usize", "i8", "i16", "i32",
                             "i64", "i128", "isize"}) {
    if (s == k) return true;
  }
  return false;
}

void check_literal(const Literal& lit) {
  const std::string& text = lit.text();
  LiteralKind kind = literal_kind(text);
  auto s = string_value(text);
  Result<IntegerValue, std::string> n = integer_value(text);
  if (s) {
    fuzz::check(kind == LiteralKind::String, "string value of a non-string literal", text);
    fuzz::check(is_utf8(*s), "string value is not UTF-8", text);
    check_string_round_trip(*s);
  }
  // integer_value is only asked about integer literals; other kinds must
  // merely not crash it.
  if (kind == LiteralKind::Integer) {
    if (n && is_integer_suffix(n.value().suffix)) {
      check_integer_round_trip(n.value().value, n.value().suffix);
    } else if (!n) {
      fuzz::check(!n.error().empty(), "integer literal without error message", text);
    }
  }
}

void check_literals(const TokenStream& s) {
  for (const TokenTree& t : s) {
    if (t.is_literal()) check_literal(t.literal());
    if (t.is_group()) check_literals(t.group().stream());
  }
}

void check_ident_rules(std::string_view text) {
  bool valid = is_valid_ident(text);
  try {
    Ident id = Ident::make(text);
    fuzz::check(valid, "Ident::make accepted an invalid identifier", text);
    fuzz::check(id.text() == text, "Ident::make changed the text", text);
  } catch (const Panic& p) {
    fuzz::check(!valid, "Ident::make refused a valid identifier", text);
    fuzz::check(std::strlen(p.what()) > 0, "panic without a message");
  }
  if (valid) {
    Result<TokenStream, LexError> r = lex(text);
    fuzz::check(r && r.value().size() == 1 && r.value()[0].is_ident() &&
                    r.value()[0].ident().text() == text,
                "a valid identifier does not lex as itself", text);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);

  for (bool offsets : {false, true}) {
    Result<TokenStream, LexError> r = lex(text, LexOptions{offsets});
    if (!r) {
      fuzz::check(!r.error().message.empty(), "lex error without a message");
      fuzz::check(r.error().offset <= text.size(), "lex error offset past the end");
      break;
    }
    if (offsets) continue;  // spans do not change the tokens
    fuzz::check_prints_back(r.value());
    check_literals(r.value());
  }

  // The raw bytes as values for the encoders.
  if (is_utf8(text)) {
    check_string_round_trip(text);
  } else {
    std::string text_lit = encode_string(text);
    auto back = string_value(lex_one_literal(text_lit).text());
    fuzz::check(back && is_utf8(*back), "encoded invalid UTF-8 does not decode to UTF-8", text_lit);
  }
  std::string bytes_lit = encode_byte_string(text);
  fuzz::check(lex_one_literal(bytes_lit).text() == bytes_lit &&
                  literal_kind(bytes_lit) == LiteralKind::ByteString,
              "byte string literal does not lex as itself", bytes_lit);
  if (size >= 8) {
    std::uint64_t v;
    std::memcpy(&v, data, 8);
    for (std::string_view suffix : {"", "u32", "u64", "usize", "i8"}) {
      check_integer_round_trip(v, suffix);
    }
  }
  check_ident_rules(text);
  line_column(text, size);
  return 0;
}
