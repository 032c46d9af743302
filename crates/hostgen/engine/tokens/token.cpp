/*
 * Builds validated identifiers and literals encoded as source text, and keeps token trees in a
 * growable stream backed by one heap block. The builders hand finished text to an Ident or
 * Literal, which a push then constructs in the next free slot of that block. A tree reads the kind
 * byte at the head of its union to decide which member to copy, move, destroy or compare. Because
 * a group holds a stream, these operations pass back and forth between tree and stream through
 * nested groups.
 */
#include "tokens/token.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <stdexcept>

#include "base/result.h"
#include "tokens/ident.h"
#include "tokens/literal.h"

namespace hostgen {

std::string invalid_ident_message(std::string_view text) {
  return "`" + rust_debug_string(text) + "` is not a valid identifier";
}

void Ident::require_valid(std::string_view text) {
  if (!is_valid_ident(text)) throw Panic(invalid_ident_message(text));
}

Ident Ident::make(std::string_view text, Span span) {
  require_valid(text);
  return Ident(SharedText(text), false, span);
}

Ident Ident::make_raw(std::string_view text, Span span) {
  require_valid(text);
  // Validity is tested first, so a text that is no identifier at all gets that message and not
  // this one.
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

TokenStream::TokenStream(const TokenStream& other) {
  if (other.empty()) return;
  // The loop below writes slots without checking capacity, so all the room must exist first.
  // Groups are copied deeply, while identifier and literal texts are shared.
  reserve(other.size());
  for (const TokenTree& t : other) new (block_->items() + block_->size++) TokenTree(t);
}

TokenStream& TokenStream::operator=(const TokenStream& other) {
  if (this != &other) {
    // Copying before anything is released keeps the old contents if the copy throws, and lets
    // `other` be the stream of a group nested inside this one.
    TokenStream copy(other);
    *this = std::move(copy);
  }
  return *this;
}

TokenStream& TokenStream::operator=(TokenStream&& other) noexcept {
  if (this != &other) {
    clear();
    block_ = std::exchange(other.block_, nullptr);
  }
  return *this;
}

TokenStream::~TokenStream() {
  clear();
}

void TokenStream::clear() {
  if (!block_) return;
  TokenTree* items = block_->items();
  // Only slots below `size` hold constructed trees; the rest of the block is raw memory.
  // Destroying a group clears its own stream in turn.
  for (std::uint32_t i = 0; i < block_->size; ++i) items[i].~TokenTree();
  std::free(block_);
  block_ = nullptr;
}

void TokenStream::grow(std::size_t min_capacity) {
  std::size_t capacity = block_ ? block_->capacity : 0;
  if (min_capacity <= capacity) return;
  if (min_capacity > UINT32_MAX) throw std::length_error("token stream too long");
  // Doubling keeps repeated pushes cheap: a first push gives capacity 4, the fifth gives 8, but a
  // request for 10 at capacity 4 gives exactly 10. The result is capped because the header stores
  // 32-bit counts.
  std::size_t new_capacity = std::max<std::size_t>(min_capacity, capacity * 2);
  new_capacity = std::min<std::size_t>(std::max<std::size_t>(new_capacity, 4), UINT32_MAX);
  // A token tree is relocatable byte for byte (it holds only bytes, a span
  // and one pointer, whose moved-from value owns nothing), so the block grows
  // with realloc: a large block is remapped in place rather than copied, and
  // a long stream never needs its old and new block at once.
  void* fresh = std::realloc(block_, sizeof(Block) + new_capacity * sizeof(TokenTree));
  // A failed realloc leaves the old block allocated and `block_` still pointing at it, so the
  // stream is unchanged when this throws.
  if (fresh == nullptr) throw std::bad_alloc();
  bool first = block_ == nullptr;
  block_ = static_cast<Block*>(fresh);
  // A first allocation has an uninitialised header; a later one carries its size over with the
  // bytes.
  if (first) block_->size = 0;
  block_->capacity = static_cast<std::uint32_t>(new_capacity);
}

void TokenStream::reserve(std::size_t n) {
  grow(n);
}

void TokenStream::push(const TokenTree& tree) {
  if (!block_ || block_->size == block_->capacity) grow(size() + 1);
  new (block_->items() + block_->size) TokenTree(tree);
  // Counted only once constructed, so a copy that throws never leaves a raw slot for clear() to
  // destroy.
  ++block_->size;
}
void TokenStream::push(TokenTree&& tree) {
  if (!block_ || block_->size == block_->capacity) grow(size() + 1);
  new (block_->items() + block_->size) TokenTree(std::move(tree));
  ++block_->size;
}
// Each kind is constructed in its slot directly, without a temporary tree.
void TokenStream::push(Ident ident) {
  emplace(std::move(ident));
}
void TokenStream::push(Punct p) {
  emplace(p);
}
void TokenStream::push(Literal literal) {
  emplace(std::move(literal));
}
void TokenStream::push(Group group) {
  emplace(std::move(group));
}

void TokenStream::append(TokenStream&& other) {
  // An empty stream takes over the other block whole, giving up any capacity it had reserved.
  if (empty()) {
    *this = std::move(other);
    return;
  }
  if (other.empty()) return;
  // Must precede the computation of `to`, since growing may move the block.
  grow(size() + other.size());
  TokenTree* from = other.block_->items();
  TokenTree* to = block_->items() + block_->size;
  for (std::uint32_t i = 0; i < other.block_->size; ++i) new (to + i) TokenTree(std::move(from[i]));
  block_->size += other.block_->size;
  // The moved-from trees still occupy their slots; this destroys them, frees the block and leaves
  // `other` empty.
  other.clear();
}

void TokenStream::append(const TokenStream& other) {
  if (other.empty()) return;
  grow(size() + other.size());
  // The loop's bounds are read after growing and then stay fixed, so appending a stream to itself
  // copies just its original trees.
  for (const TokenTree& t : other) new (block_->items() + block_->size++) TokenTree(t);
}

bool operator==(const TokenStream& a, const TokenStream& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!(a[i] == b[i])) return false;
  }
  return true;
}

Span TokenTree::span() const {
  switch (kind()) {
    case TokenKind::Ident:
      return u_.ident.span();
    case TokenKind::Punct:
      return u_.punct.span();
    case TokenKind::Literal:
      return u_.literal.span();
    case TokenKind::Group:
      return u_.group.span();
  }
  // Reached only if the kind byte holds none of the four values.
  return {};
}

void TokenTree::set_span(Span s) {
  switch (kind()) {
    case TokenKind::Ident:
      return u_.ident.set_span(s);
    case TokenKind::Punct:
      return u_.punct.set_span(s);
    case TokenKind::Literal:
      return u_.literal.set_span(s);
    case TokenKind::Group:
      return u_.group.set_span(s);
  }
}

void TokenTree::wrong_kind(TokenKind wanted) const {
  // Indexed by the numeric value of TokenKind, so the order must match that enum.
  static constexpr const char* kNames[] = {"identifier", "punctuation", "literal", "group"};
  throw std::logic_error(std::string("token tree is a ") + kNames[static_cast<int>(kind())] +
                         ", not a " + kNames[static_cast<int>(wanted)]);
}

// Expects raw storage: assignment calls destroy() first, as overwriting a live member would leak
// its text or stream.
void TokenTree::construct_from(const TokenTree& o) {
  switch (o.kind()) {
    case TokenKind::Ident:
      new (&u_.ident) Ident(o.u_.ident);
      return;
    case TokenKind::Punct:
      new (&u_.punct) Punct(o.u_.punct);
      return;
    case TokenKind::Literal:
      new (&u_.literal) Literal(o.u_.literal);
      return;
    case TokenKind::Group:
      new (&u_.group) Group(o.u_.group);
      return;
  }
}

// The source keeps its kind and an emptied member, so its own destructor still dispatches
// correctly.
void TokenTree::construct_from(TokenTree&& o) {
  switch (o.kind()) {
    case TokenKind::Ident:
      new (&u_.ident) Ident(std::move(o.u_.ident));
      return;
    case TokenKind::Punct:
      new (&u_.punct) Punct(o.u_.punct);
      return;
    case TokenKind::Literal:
      new (&u_.literal) Literal(std::move(o.u_.literal));
      return;
    case TokenKind::Group:
      new (&u_.group) Group(std::move(o.u_.group));
      return;
  }
}

void TokenTree::destroy() {
  switch (kind()) {
    case TokenKind::Ident:
      u_.ident.~Ident();
      return;
    // A Punct owns no memory, so there is nothing to release.
    case TokenKind::Punct:
      return;
    case TokenKind::Literal:
      u_.literal.~Literal();
      return;
    case TokenKind::Group:
      u_.group.~Group();
      return;
  }
}

bool operator==(const TokenTree& a, const TokenTree& b) {
  // Equal kinds must be established before the switch, which reads the same union member from both
  // sides.
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case TokenKind::Ident:
      return a.u_.ident == b.u_.ident;
    case TokenKind::Punct:
      return a.u_.punct == b.u_.punct;
    case TokenKind::Literal:
      return a.u_.literal == b.u_.literal;
    case TokenKind::Group:
      return a.u_.group == b.u_.group;
  }
  return false;
}

void push_op(TokenStream& out, std::string_view op, Span span) {
  // For "..=" this pushes '.' Joint, '.' Joint, '=' Alone, all with the same span; an empty `op`
  // pushes nothing.
  for (std::size_t i = 0; i < op.size(); ++i) {
    out.push(Punct(op[i], i + 1 < op.size() ? Spacing::Joint : Spacing::Alone, span));
  }
}

}  // namespace hostgen
