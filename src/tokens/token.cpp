/*
 * Builds identifiers, literals and token streams. Identifiers are validated before construction
 * and a bad one throws Panic, while literals are encoded to source text at once, so later code
 * handles text and not values. The stream functions keep token order, whether they append, flatten
 * None-delimited groups or split an operator into characters.
 */
#include "tokens/token.h"

#include "error.h"
#include "tokens/ident.h"
#include "tokens/literal.h"

namespace hostgen {

Ident Ident::make(std::string_view text, Span span) {
  if (!is_valid_ident(text)) {
    throw Panic("`" + rust_debug_string(text) + "` is not a valid identifier");
  }
  return Ident(SharedText(text), false, span);
}

Ident Ident::make_raw(std::string_view text, Span span) {
  if (!is_valid_ident(text)) {
    throw Panic("`" + rust_debug_string(text) + "` is not a valid identifier");
  }
  // The text has passed validation by now, so it can be shown unescaped, unlike the arbitrary
  // bytes quoted above.
  if (!can_be_raw(text)) throw Panic("`" + std::string(text) + "` cannot be a raw identifier");
  return Ident(SharedText(text), true, span);
}

Literal Literal::string(std::string_view value, Span span) {
  return Literal(SharedText(encode_string(value)), span);
}
Literal Literal::byte_string(std::string_view bytes, Span span) {
  return Literal(SharedText(encode_byte_string(bytes)), span);
}
Literal Literal::u32_suffixed(std::uint32_t v, Span span) {
  return Literal(SharedText(encode_integer(v, "u32")), span);
}
Literal Literal::u64_suffixed(std::uint64_t v, Span span) {
  return Literal(SharedText(encode_integer(v, "u64")), span);
}
Literal Literal::usize_suffixed(std::uint64_t v, Span span) {
  return Literal(SharedText(encode_integer(v, "usize")), span);
}
Literal Literal::unsuffixed(std::uint64_t v, Span span) {
  return Literal(SharedText(encode_integer(v)), span);
}

void TokenStream::push(TokenTree tree) {
  trees_.push_back(std::move(tree));
}
void TokenStream::push(Ident ident) {
  trees_.emplace_back(std::move(ident));
}
void TokenStream::push(Punct p) {
  trees_.emplace_back(p);
}
void TokenStream::push(Literal literal) {
  trees_.emplace_back(std::move(literal));
}
void TokenStream::push(Group group) {
  trees_.emplace_back(std::move(group));
}

void TokenStream::append(TokenStream&& other) {
  // An empty stream takes over the other's trees as a whole instead of moving them one by one.
  if (trees_.empty()) {
    trees_ = std::move(other.trees_);
    return;
  }
  trees_.reserve(trees_.size() + other.trees_.size());
  for (auto& t : other.trees_) trees_.push_back(std::move(t));
  other.trees_.clear();
}

void TokenStream::append(const TokenStream& other) {
  trees_.insert(trees_.end(), other.trees_.begin(), other.trees_.end());
}

bool operator==(const TokenStream& a, const TokenStream& b) {
  return a.trees_ == b.trees_;
}

Span TokenTree::span() const {
  return std::visit([](const auto& t) { return t.span(); }, v_);
}

void TokenTree::set_span(Span s) {
  // Changes the outermost tree alone; the tokens inside a group keep their own spans.
  std::visit([s](auto& t) { t.set_span(s); }, v_);
}

// For `a`, None(`b`, None(`c`)), `d` the result is `a b c d`. A None group inside parentheses
// stays, because delimited groups are copied whole and not entered.
TokenStream look_through_none_groups(const TokenStream& stream) {
  TokenStream out;
  // Iterative: an explicit stack of (stream, next index) pairs.
  std::vector<std::pair<const TokenStream*, std::size_t>> stack{{&stream, 0}};
  while (!stack.empty()) {
    auto& [s, i] = stack.back();
    if (i == s->size()) {
      stack.pop_back();
      continue;
    }
    // The index must advance before the push below, which may reallocate the stack and invalidate
    // `s` and `i`. `t` stays valid because it lives in the input stream.
    const TokenTree& t = (*s)[i++];
    if (t.is_group() && t.group().delimiter() == Delimiter::None) {
      stack.emplace_back(&t.group().stream(), 0);
    } else {
      out.push(t);
    }
  }
  return out;
}

void push_op(TokenStream& out, std::string_view op, Span span) {
  // For `..=` this gives `.` Joint, `.` Joint, `=` Alone. An empty operator pushes nothing.
  for (std::size_t i = 0; i < op.size(); ++i) {
    out.push(Punct(op[i], i + 1 < op.size() ? Spacing::Joint : Spacing::Alone, span));
  }
}

}  // namespace hostgen
