#include "tokens/flat_tokens.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "tokens/lexer_rules.h"

namespace hostgen {

namespace {

// A flat sequence viewing the text. Offsets and lengths fit in 32 bits: the
// text is at most kMaxFlatText.
class FlatOut {
 public:
  explicit FlatOut(FlatTokens& out, std::size_t text_size) : out_(out) {
    out_.clear();
    // Rust source has a token in every five bytes or more (written items:
    // one in 4.6 to 8.5): room for that up front spares a large text the
    // copies of a growing sequence, and pages it never touches cost nothing.
    out_.tokens.reserve(text_size / 4);
  }

  void punct(char c, Spacing spacing, std::size_t at) {
    out_.tokens.push_back(
        {.offset = offset(at), .kind = FlatToken::Kind::Punct, .ch = c, .spacing = spacing});
  }
  void ident(std::string_view name, bool raw, std::size_t at) {
    text(raw ? FlatToken::Kind::RawIdent : FlatToken::Kind::Ident, name, at);
  }
  void literal(std::string_view source, std::size_t at) {
    text(FlatToken::Kind::Literal, source, at);
  }
  void made_literal(std::string&& source, std::size_t at) {
    literal(out_.made.emplace_back(std::move(source)), at);
  }
  void open(Delimiter d, std::size_t at) {
    openers_[depth_++] = out_.tokens.size();
    out_.tokens.push_back({.offset = offset(at), .kind = FlatToken::Kind::Group, .delimiter = d});
  }
  void close() {
    const std::size_t opener = openers_[--depth_];
    out_.tokens[opener].extent = static_cast<std::uint32_t>(out_.tokens.size() - opener);
  }

 private:
  static std::uint32_t offset(std::size_t at) { return static_cast<std::uint32_t>(at); }
  void text(FlatToken::Kind kind, std::string_view text, std::size_t at) {
    out_.tokens.push_back({.data = text.data(),
                           .size = static_cast<std::uint32_t>(text.size()),
                           .offset = offset(at),
                           .kind = kind});
  }

  FlatTokens& out_;
  // The open groups' opening tokens: the lexer opens no more than this.
  std::array<std::size_t, lexer_rules::kMaxNesting> openers_;
  std::size_t depth_ = 0;
};

void set_text(FlatToken& f, const std::string& text) {
  if (text.size() > UINT32_MAX) throw std::length_error("a token's text is too long to print");
  f.data = text.data();
  f.size = static_cast<std::uint32_t>(text.size());
}

}  // namespace

void FlatTokens::Buffer::grow(std::size_t at_least) {
  std::size_t capacity = std::max(at_least, capacity_ * 2);
  std::allocator<FlatToken> alloc;
  FlatToken* data = alloc.allocate(capacity);
  // Trivially copyable: the tokens move as bytes; the new slots are written
  // before they are read.
  if (size_ != 0) std::memcpy(static_cast<void*>(data), data_, size_ * sizeof(FlatToken));
  alloc.deallocate(data_, capacity_);
  data_ = data;
  capacity_ = capacity;
}

void flatten(const TokenStream& stream, FlatTokens& out) {
  for (const TokenTree& t : stream) {
    FlatToken f;
    switch (t.kind()) {
      case TokenKind::Ident:
        f.kind = t.ident().is_raw() ? FlatToken::Kind::RawIdent : FlatToken::Kind::Ident;
        set_text(f, t.ident().text());
        break;
      case TokenKind::Punct:
        f.ch = t.punct().ch();
        f.spacing = t.punct().spacing();
        break;
      case TokenKind::Literal:
        f.kind = FlatToken::Kind::Literal;
        set_text(f, t.literal().text());
        break;
      case TokenKind::Group: {
        f.kind = FlatToken::Kind::Group;
        f.delimiter = t.group().delimiter();
        const std::size_t opener = out.tokens.size();
        out.tokens.push_back(f);
        flatten(t.group().stream(), out);
        const std::size_t extent = out.tokens.size() - opener;
        if (extent > UINT32_MAX) throw std::length_error("a group is too long to print");
        out.tokens[opener].extent = static_cast<std::uint32_t>(extent);
        continue;
      }
    }
    out.tokens.push_back(f);
  }
}

Result<void, LexError> lex_flat(std::string_view text, FlatTokens& out) {
  if (text.size() > kMaxFlatText) {
    out.clear();
    return LexError{"text too long to lex (over 2 GiB)", 0};
  }
  FlatOut flat(out, text.size());
  return lexer_rules::Lexer(text, flat).run();
}

}  // namespace hostgen
