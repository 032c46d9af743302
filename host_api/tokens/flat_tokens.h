// Tokens as one flat sequence: what a reader that only walks the tokens of a
// text once (the printer) needs, without a tree to allocate and free.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/result.h"
#include "tokens/lexer.h"
#include "tokens/token.h"

namespace hostgen {

// One token of a flat sequence, 24 bytes. A group is its opening token
// followed by the tokens inside it, so the token after a group at the same
// level is `extent` tokens on (next()).
struct FlatToken {
  enum class Kind : std::uint8_t { Ident, RawIdent, Punct, Literal, Group };

  const char* data = nullptr;  // an identifier's name (without `r#`), a literal's source
  std::uint32_t size = 0;      // the length of that text
  std::uint32_t extent = 1;    // 1, or for a group 1 + the tokens inside it
  std::uint32_t offset = 0;    // its first character's byte offset in the lexed text (a tree's: 0)
  Kind kind = Kind::Punct;
  char ch = 0;                            // a punct's character
  Spacing spacing = Spacing::Alone;       // a punct's spacing
  Delimiter delimiter = Delimiter::None;  // a group's delimiter

  std::string_view text() const { return {data, size}; }
  const FlatToken* next() const { return this + extent; }
  bool is_ident() const { return kind == Kind::Ident || kind == Kind::RawIdent; }
  bool raw() const { return kind == Kind::RawIdent; }
  bool is_punct() const { return kind == Kind::Punct; }
  bool is_literal() const { return kind == Kind::Literal; }
  bool is_group() const { return kind == Kind::Group; }
  bool is_joint() const { return kind == Kind::Punct && spacing == Spacing::Joint; }
};
static_assert(sizeof(FlatToken) <= 24, "a flat token stays small: an item may hold millions");
static_assert(std::is_trivially_copyable_v<FlatToken> &&
                  std::is_trivially_destructible_v<FlatToken>,
              "the buffer copies and drops tokens as bytes");

// The longest text lex_flat takes: its offsets, lengths and token counts
// (a doc comment of 4 bytes makes 5 tokens) then fit in 32 bits.
inline constexpr std::size_t kMaxFlatText = std::size_t{1} << 31;

// A flat sequence and the texts made for it that its tokens view (a doc
// comment's literal, which the source does not hold as written). Clearing
// keeps the buffer, so one sequence serves text after text.
struct FlatTokens {
  // The tokens, in a buffer whose appends inline: a printed expansion lexes
  // millions of them.
  class Buffer {
   public:
    Buffer() = default;
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    ~Buffer() { std::allocator<FlatToken>().deallocate(data_, capacity_); }

    void push_back(const FlatToken& t) {
      if (size_ == capacity_) [[unlikely]]
        grow(size_ + 1);
      ::new (static_cast<void*>(data_ + size_)) FlatToken(t);
      ++size_;
    }
    void reserve(std::size_t n) {
      if (n > capacity_) grow(n);
    }
    void clear() { size_ = 0; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    FlatToken& operator[](std::size_t i) { return data_[i]; }
    const FlatToken& operator[](std::size_t i) const { return data_[i]; }
    const FlatToken* begin() const { return data_; }
    const FlatToken* end() const { return data_ + size_; }

   private:
    void grow(std::size_t at_least);

    FlatToken* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
  };

  Buffer tokens;
  std::deque<std::string> made;

  void clear() {
    tokens.clear();
    made.clear();
  }
  const FlatToken* begin() const { return tokens.begin(); }
  const FlatToken* end() const { return tokens.end(); }
};

// Appends the trees of `stream` to `out` as a flat sequence; the tokens view
// the trees' texts, so `stream` must outlive them.
void flatten(const TokenStream& stream, FlatTokens& out);

// Lexes as lex() does (tokens/lexer.h), into a flat sequence (cleared first,
// its buffer reused) whose tokens view `text`, which must outlive them: for
// a reader that walks the tokens once (the printer) and needs no trees. A
// text of more than kMaxFlatText bytes is refused.
Result<void, LexError> lex_flat(std::string_view text, FlatTokens& out);

}  // namespace hostgen
