// The token model: the compiler's four kinds of token tree, with spans.
//
// A Span is an opaque id: 0 is the call site, other ids are handed out by
// whoever built the input (the plug-in indexes its table of real spans, the CLI
// uses byte offsets + 1). The engine only copies spans.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tokens/text.h"

namespace hostgen {

struct Span {
  std::uint32_t id = 0;

  static constexpr Span call_site() { return Span{}; }
  friend constexpr bool operator==(Span a, Span b) { return a.id == b.id; }
};

enum class Delimiter : std::uint8_t { Parenthesis, Brace, Bracket, None };
enum class Spacing : std::uint8_t { Alone, Joint };
enum class TokenKind : std::uint8_t { Ident, Punct, Literal, Group };

// Every token kind begins with its TokenKind, so that a TokenTree (a union of
// the four) reads its kind from whichever is stored: 16 bytes a token.

// An identifier. `make` validates the text as the compiler does and panics
// with the compiler's wording ("`\"1x\"` is not a valid identifier").
class Ident {
 public:
  // Validating constructors. Example: Ident::make("wasm_module_calling_foo").
  static Ident make(std::string_view text, Span span = {});
  static Ident make_raw(std::string_view text, Span span = {});
  // The check of `make` alone, for a text written without making a token.
  static void require_valid(std::string_view text);
  // For texts already known to be valid (lexer output, fixed names).
  static Ident unchecked(std::string_view text, bool raw = false, Span span = {}) {
    return Ident(SharedText(text), raw, span);
  }
  static Ident unchecked(SharedText text, bool raw = false, Span span = {}) {
    return Ident(std::move(text), raw, span);
  }

  const std::string& text() const { return text_.str(); }
  const SharedText& shared_text() const { return text_; }
  bool is_raw() const { return raw_; }
  TokenKind kind() const { return kind_; }
  Span span() const { return span_; }
  void set_span(Span s) { span_ = s; }

  friend bool operator==(const Ident& a, const Ident& b) {
    return a.raw_ == b.raw_ && a.text() == b.text();
  }

 private:
  Ident(SharedText text, bool raw, Span span) : raw_(raw), span_(span), text_(std::move(text)) {}
  TokenKind kind_ = TokenKind::Ident;
  bool raw_ = false;
  Span span_;
  SharedText text_;
};

// One punctuation character; Joint when the next token is a punctuation
// character written immediately after it (`->` is '-' Joint, '>' Alone).
class Punct {
 public:
  Punct(char ch, Spacing spacing = Spacing::Alone, Span span = {})
      : ch_(ch), spacing_(spacing), span_(span) {}  // NOLINT: kind_ has its initializer

  char ch() const { return ch_; }
  TokenKind kind() const { return kind_; }
  Spacing spacing() const { return spacing_; }
  Span span() const { return span_; }
  void set_span(Span s) { span_ = s; }

  friend bool operator==(const Punct& a, const Punct& b) {
    return a.ch_ == b.ch_ && a.spacing_ == b.spacing_;
  }

 private:
  TokenKind kind_ = TokenKind::Punct;
  char ch_;
  Spacing spacing_;
  Span span_;
};

// A literal, held as its source text (`"env.json"`, `21u32`, `b"\x00"`).
// The builders produce canonical source text; literal.h decodes values.
class Literal {
 public:
  static Literal string(std::string_view value, Span span = {});
  static Literal byte_string(std::string_view bytes, Span span = {});
  static Literal u32_suffixed(std::uint32_t v, Span span = {});
  static Literal u64_suffixed(std::uint64_t v, Span span = {});
  static Literal usize_suffixed(std::uint64_t v, Span span = {});
  static Literal unsuffixed(std::uint64_t v, Span span = {});
  // Source text taken as is (lexer output).
  static Literal from_source(std::string_view text, Span span = {}) {
    return Literal(SharedText(text), span);
  }
  static Literal from_source(SharedText text, Span span = {}) {
    return Literal(std::move(text), span);
  }

  const std::string& text() const { return text_.str(); }
  const SharedText& shared_text() const { return text_; }
  TokenKind kind() const { return kind_; }
  Span span() const { return span_; }
  void set_span(Span s) { span_ = s; }

  friend bool operator==(const Literal& a, const Literal& b) { return a.text() == b.text(); }

 private:
  Literal(SharedText text, Span span) : span_(span), text_(std::move(text)) {}
  TokenKind kind_ = TokenKind::Literal;
  Span span_;
  SharedText text_;
};

class TokenTree;
class Group;

// An ordered sequence of token trees.
// An ordered sequence of token trees. It is one pointer wide (an empty
// stream owns nothing), so that a group holds its stream in place.
class TokenStream {
 public:
  using iterator = TokenTree*;
  using const_iterator = const TokenTree*;

  TokenStream() = default;
  TokenStream(const TokenStream& other);
  TokenStream(TokenStream&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}
  TokenStream& operator=(const TokenStream& other);
  TokenStream& operator=(TokenStream&& other) noexcept;
  ~TokenStream();

  void push(const TokenTree& tree);
  void push(TokenTree&& tree);
  void push(Ident ident);
  void push(Punct punct);
  void push(Literal literal);
  void push(Group group);
  // Appends every tree of `other` (moved).
  void append(TokenStream&& other);
  void append(const TokenStream& other);
  void reserve(std::size_t n);

  std::size_t size() const { return block_ ? block_->size : 0; }
  bool empty() const { return size() == 0; }
  inline const TokenTree& operator[](std::size_t i) const;
  inline TokenTree& operator[](std::size_t i);
  inline iterator begin();
  inline iterator end();
  inline const_iterator begin() const;
  inline const_iterator end() const;

  friend bool operator==(const TokenStream& a, const TokenStream& b);

 private:
  // The trees follow the header in the same allocation.
  struct Block {
    std::uint32_t size;
    std::uint32_t capacity;
    TokenTree* items() { return reinterpret_cast<TokenTree*>(this + 1); }
  };
  static_assert(sizeof(Block) % 8 == 0);
  void grow(std::size_t min_capacity);
  void clear();
  template <class T>
  void emplace(T&& value);

  Block* block_ = nullptr;
};

// A delimited (or None-delimited) nested stream.
class Group {
 public:
  Group(Delimiter delimiter, TokenStream stream, Span span = {})
      : delimiter_(delimiter), span_(span), stream_(std::move(stream)) {}

  Delimiter delimiter() const { return delimiter_; }
  TokenKind kind() const { return kind_; }
  const TokenStream& stream() const { return stream_; }
  TokenStream& stream() { return stream_; }
  Span span() const { return span_; }
  void set_span(Span s) { span_ = s; }

  friend bool operator==(const Group& a, const Group& b) {
    return a.delimiter_ == b.delimiter_ && a.stream_ == b.stream_;
  }

 private:
  TokenKind kind_ = TokenKind::Group;
  Delimiter delimiter_;
  Span span_;
  TokenStream stream_;
};

// One token tree. Equality compares kinds, texts, spacing and delimiters,
// never spans.
class TokenTree {
 public:
  TokenTree(Ident v) { new (&u_.ident) Ident(std::move(v)); }        // NOLINT: implicit on purpose
  TokenTree(Punct v) { new (&u_.punct) Punct(v); }                   // NOLINT
  TokenTree(Literal v) { new (&u_.literal) Literal(std::move(v)); }  // NOLINT
  TokenTree(Group v) { new (&u_.group) Group(std::move(v)); }        // NOLINT
  TokenTree(const TokenTree& o) { construct_from(o); }
  TokenTree(TokenTree&& o) noexcept { construct_from(std::move(o)); }
  TokenTree& operator=(const TokenTree& o) {
    if (this != &o) {
      TokenTree copy(o);
      destroy();
      construct_from(std::move(copy));
    }
    return *this;
  }
  TokenTree& operator=(TokenTree&& o) noexcept {
    if (this != &o) {
      destroy();
      construct_from(std::move(o));
    }
    return *this;
  }
  ~TokenTree() { destroy(); }

  TokenKind kind() const { return u_.head.kind; }
  bool is_ident() const { return kind() == TokenKind::Ident; }
  bool is_punct() const { return kind() == TokenKind::Punct; }
  bool is_literal() const { return kind() == TokenKind::Literal; }
  bool is_group() const { return kind() == TokenKind::Group; }

  const Ident& ident() const { return check(TokenKind::Ident), u_.ident; }
  const Punct& punct() const { return check(TokenKind::Punct), u_.punct; }
  const Literal& literal() const { return check(TokenKind::Literal), u_.literal; }
  const Group& group() const { return check(TokenKind::Group), u_.group; }
  Ident& ident() { return check(TokenKind::Ident), u_.ident; }
  Punct& punct() { return check(TokenKind::Punct), u_.punct; }
  Literal& literal() { return check(TokenKind::Literal), u_.literal; }
  Group& group() { return check(TokenKind::Group), u_.group; }

  Span span() const;
  void set_span(Span s);

  friend bool operator==(const TokenTree& a, const TokenTree& b);

 private:
  struct Head {
    TokenKind kind;
  };
  union Storage {
    Storage() {}
    ~Storage() {}
    Head head;
    Ident ident;
    Punct punct;
    Literal literal;
    Group group;
  };

  // Asking for the wrong kind is a bug in the engine; it must not become
  // undefined behaviour in the compiler.
  void check(TokenKind k) const {
    if (kind() != k) wrong_kind(k);
  }
  [[noreturn]] void wrong_kind(TokenKind wanted) const;
  void construct_from(const TokenTree& o);
  void construct_from(TokenTree&& o);
  void destroy();

  Storage u_;
};

static_assert(sizeof(TokenTree) == 16, "token trees stay small: streams hold millions");

// These inline members need the complete TokenTree.
template <class T>
void TokenStream::emplace(T&& value) {
  if (!block_ || block_->size == block_->capacity) grow(size() + 1);
  new (block_->items() + block_->size) TokenTree(std::forward<T>(value));
  ++block_->size;
}
inline const TokenTree& TokenStream::operator[](std::size_t i) const {
  return block_->items()[i];
}
inline TokenTree& TokenStream::operator[](std::size_t i) {
  return block_->items()[i];
}
inline TokenStream::iterator TokenStream::begin() {
  return block_ ? block_->items() : nullptr;
}
inline TokenStream::iterator TokenStream::end() {
  return block_ ? block_->items() + block_->size : nullptr;
}
inline TokenStream::const_iterator TokenStream::begin() const {
  return block_ ? block_->items() : nullptr;
}
inline TokenStream::const_iterator TokenStream::end() const {
  return block_ ? block_->items() + block_->size : nullptr;
}

// Short builders for hand-made sequences.
inline Punct punct(char ch, Spacing s = Spacing::Alone) {
  return Punct(ch, s);
}
// Pushes a multi-character operator such as "::" or "->" with Joint spacing
// on all but its last character.
void push_op(TokenStream& out, std::string_view op, Span span = {});

}  // namespace hostgen
