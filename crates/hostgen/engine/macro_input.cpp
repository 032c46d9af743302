/*
 * Walks a token stream from front to back, reading identifiers, punctuation, integers and strings
 * as a macro parser would. Groups without delimiters are entered and left unnoticed, so their
 * tokens appear inline. A stack of stream and index pairs records the place. After construction
 * and after every step it is either empty, meaning the end, or its top points at a real token,
 * which peeking relies on. The reading methods advance only on success, so a failed read leaves
 * the cursor on the offending token.
 */
#include "macro_input.h"

#include <array>
#include <optional>

#include "tokens/literal.h"

namespace hostgen {

namespace {

// Strict and reserved keywords, plus `_`: a macro parser refuses all of them
// where an identifier is expected (a raw identifier is fine).
constexpr std::array<std::string_view, 52> kKeywords = {
    "_",        "abstract", "as",     "async",    "await", "become", "box",    "break",  "const",
    "continue", "crate",    "do",     "dyn",      "else",  "enum",   "extern", "false",  "final",
    "fn",       "for",      "if",     "impl",     "in",    "let",    "loop",   "macro",  "match",
    "mod",      "move",     "mut",    "override", "priv",  "pub",    "ref",    "return", "Self",
    "self",     "static",   "struct", "super",    "trait", "true",   "try",    "type",   "typeof",
    "unsafe",   "unsized",  "use",    "virtual",  "where", "while",  "yield",
};

bool is_keyword(std::string_view text) {
  for (auto k : kKeywords) {
    if (k == text) return true;
  }
  return false;
}

// Accepts null so that callers can pass a peeked token without checking for the end first.
bool is_integer_literal(const TokenTree* t) {
  return t != nullptr && t->is_literal() &&
         literal_kind(t->literal().text()) == LiteralKind::Integer;
}

}  // namespace

// Only the address of `input` is kept, so the stream must outlive the cursor and the token
// pointers it hands out.
InputCursor::InputCursor(const TokenStream& input) : stack_{{&input, 0}} {
  settle();
}

void InputCursor::settle() {
  while (!stack_.empty()) {
    auto& [stream, index] = stack_.back();
    // Popping loops because the parent may be exhausted too, as when a group is its stream's last
    // token. An empty undelimited group is pushed and then dropped here.
    if (index == stream->size()) {
      stack_.pop_back();
      continue;
    }
    const TokenTree& t = (*stream)[index];
    if (!t.is_group() || t.group().delimiter() != Delimiter::None) return;
    ++index;  // the parent resumes after the group
    stack_.emplace_back(&t.group().stream(), 0);
  }
}

const TokenTree* InputCursor::peek() const {
  if (stack_.empty()) return nullptr;
  const auto& [stream, index] = stack_.back();
  return &(*stream)[index];
}

const TokenTree* InputCursor::peek_second() const {
  // Stepping a copy leaves this cursor in place and crosses group borders the way a real step
  // does.
  InputCursor ahead = *this;
  ahead.bump();
  return ahead.peek();
}

void InputCursor::bump() {
  if (stack_.empty()) return;
  ++stack_.back().second;
  settle();
}

GeneratorError InputCursor::expected_token(std::string_view what) const {
  if (const TokenTree* t = peek())
    return GeneratorError{"expected " + std::string(what), t->span()};
  return GeneratorError{"unexpected end of input, expected " + std::string(what),
                        Span::call_site()};
}

Result<std::string> InputCursor::ident() {
  const TokenTree* t = peek();
  if (t == nullptr || !t->is_ident()) return expected_token("identifier");
  const Ident& id = t->ident();
  // Raw identifiers are taken before the keyword check, so `r#fn` is returned as "r#fn" while a
  // bare `fn` fails.
  if (id.is_raw()) {
    bump();
    return "r#" + id.text();
  }
  if (is_keyword(id.text())) {
    return GeneratorError{"expected identifier, found keyword `" + id.text() + "`", id.span()};
  }
  std::string text = id.text();
  bump();
  return text;
}

Result<Span> InputCursor::punct(char ch) {
  const TokenTree* t = peek();
  if (t == nullptr || !t->is_punct() || t->punct().ch() != ch) {
    // Unlike expected_token, the message stays the same at the end of input; only the span falls
    // back to the call site.
    return GeneratorError{std::string("expected `") + ch + "`",
                          t != nullptr ? t->span() : Span::call_site()};
  }
  bump();
  // `t` points into the stream, not the cursor, so it is still valid after the bump.
  return t->span();
}

Result<std::uint64_t> InputCursor::integer() {
  const TokenTree* t = peek();
  // A minus sign is a separate token: `-5` fails here at the `-`, while `-x` gets the "expected
  // integer literal" error below.
  if (t != nullptr && t->is_punct() && t->punct().ch() == '-' &&
      is_integer_literal(peek_second())) {
    return GeneratorError{"invalid digit found in string", t->span()};
  }
  if (!is_integer_literal(t)) return expected_token("integer literal");
  Result<IntegerValue, std::string> v = integer_value(t->literal().text());
  if (!v) return GeneratorError{std::move(v).error(), t->span()};
  bump();
  return v.value().value;
}

Result<PathLiteral> InputCursor::string_literal() {
  const TokenTree* t = peek();
  std::optional<std::string> value;
  if (t != nullptr && t->is_literal() && literal_kind(t->literal().text()) == LiteralKind::String) {
    value = string_value(t->literal().text());
  }
  // Covers both a token of another kind and a string literal whose value could not be obtained.
  if (!value) return expected_token("string literal");
  bump();
  return PathLiteral{std::move(*value), t->span()};
}

Result<void> InputCursor::finish() const {
  // Trailing empty undelimited groups do not count as leftovers, since settling has already passed
  // them.
  if (const TokenTree* t = peek()) return GeneratorError{"unexpected token", t->span()};
  return {};
}

}  // namespace hostgen
