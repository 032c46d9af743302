// The token model: the compiler's four kinds of token tree, with spans.
//
// A Span is an opaque id: 0 is the call site, other ids are handed out by
// whoever built the input (the plug-in indexes its table of real spans, the CLI
// uses byte offsets + 1). The engine only copies spans.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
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

// An identifier. `make` validates the text as the compiler does and panics
// with the compiler's wording ("`\"1x\"` is not a valid identifier").
class Ident {
 public:
  // Validating constructors. Example: Ident::make("wasm_module_calling_foo").
  static Ident make(std::string_view text, Span span = {});
  static Ident make_raw(std::string_view text, Span span = {});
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
  Span span() const { return span_; }
  void set_span(Span s) { span_ = s; }

  friend bool operator==(const Ident& a, const Ident& b) {
    return a.raw_ == b.raw_ && a.text() == b.text();
  }

 private:
  Ident(SharedText text, bool raw, Span span) : text_(std::move(text)), span_(span), raw_(raw) {}
  SharedText text_;
  Span span_;
  bool raw_ = false;
};

// One punctuation character; Joint when the next token is a punctuation
// character written immediately after it (`->` is '-' Joint, '>' Alone).
class Punct {
 public:
  Punct(char ch, Spacing spacing = Spacing::Alone, Span span = {})
      : ch_(ch), spacing_(spacing), span_(span) {}

  char ch() const { return ch_; }
  Spacing spacing() const { return spacing_; }
  Span span() const { return span_; }
  void set_span(Span s) { span_ = s; }

  friend bool operator==(const Punct& a, const Punct& b) {
    return a.ch_ == b.ch_ && a.spacing_ == b.spacing_;
  }

 private:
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
  Span span() const { return span_; }
  void set_span(Span s) { span_ = s; }

  friend bool operator==(const Literal& a, const Literal& b) { return a.text() == b.text(); }

 private:
  Literal(SharedText text, Span span) : text_(std::move(text)), span_(span) {}
  SharedText text_;
  Span span_;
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

  Block* block_ = nullptr;
};

// A delimited (or None-delimited) nested stream.
class Group {
 public:
  Group(Delimiter delimiter, TokenStream stream, Span span = {})
      : stream_(std::move(stream)), span_(span), delimiter_(delimiter) {}

  Delimiter delimiter() const { return delimiter_; }
  const TokenStream& stream() const { return stream_; }
  TokenStream& stream() { return stream_; }
  Span span() const { return span_; }
  void set_span(Span s) { span_ = s; }

  friend bool operator==(const Group& a, const Group& b) {
    return a.delimiter_ == b.delimiter_ && a.stream_ == b.stream_;
  }

 private:
  TokenStream stream_;
  Span span_;
  Delimiter delimiter_;
};

enum class TokenKind : std::uint8_t { Ident, Punct, Literal, Group };

// One token tree. Equality compares kinds, texts, spacing and delimiters,
// never spans.
class TokenTree {
 public:
  TokenTree(Ident v) : v_(std::move(v)) {}    // NOLINT: implicit on purpose
  TokenTree(Punct v) : v_(v) {}               // NOLINT
  TokenTree(Literal v) : v_(std::move(v)) {}  // NOLINT
  TokenTree(Group v) : v_(std::move(v)) {}    // NOLINT

  TokenKind kind() const { return static_cast<TokenKind>(v_.index()); }
  bool is_ident() const { return kind() == TokenKind::Ident; }
  bool is_punct() const { return kind() == TokenKind::Punct; }
  bool is_literal() const { return kind() == TokenKind::Literal; }
  bool is_group() const { return kind() == TokenKind::Group; }

  const Ident& ident() const { return std::get<Ident>(v_); }
  const Punct& punct() const { return std::get<Punct>(v_); }
  const Literal& literal() const { return std::get<Literal>(v_); }
  const Group& group() const { return std::get<Group>(v_); }
  Ident& ident() { return std::get<Ident>(v_); }
  Punct& punct() { return std::get<Punct>(v_); }
  Literal& literal() { return std::get<Literal>(v_); }
  Group& group() { return std::get<Group>(v_); }

  Span span() const;
  void set_span(Span s);

  friend bool operator==(const TokenTree& a, const TokenTree& b) { return a.v_ == b.v_; }

 private:
  std::variant<Ident, Punct, Literal, Group> v_;
};

static_assert(sizeof(TokenTree) <= 24, "token trees stay small: streams hold millions");

// These inline members need the complete TokenTree.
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

// The stream with every None-delimited group replaced by its contents, at
// any depth of such groups (a literal forwarded by `macro_rules!` arrives
// wrapped in one). Delimited groups are kept as they are.
TokenStream look_through_none_groups(const TokenStream& stream);

// Short builders for hand-made sequences.
inline Punct punct(char ch, Spacing s = Spacing::Alone) {
  return Punct(ch, s);
}
// Pushes a multi-character operator such as "::" or "->" with Joint spacing
// on all but its last character.
void push_op(TokenStream& out, std::string_view op, Span span = {});

}  // namespace hostgen
