/*
 * Builds token trees from Rust source: the lexer rules walk the text and report each token to
 * TreeOut, which collects them on a stack of frames. An opening delimiter pushes a frame, and its
 * closing one wraps that frame's tokens into a group. Identifiers and source literals pass through
 * a RecentTexts table, so repeats can share one text. Separately, line_column turns a byte offset
 * into a line and column.
 */
#include "tokens/lexer.h"

#include <functional>
#include <vector>

#include "tokens/lexer_rules.h"

namespace hostgen {
namespace {

// Token trees, every text shared through the caller's table.
class TreeOut {
 public:
  TreeOut(RecentTexts& texts, LexOptions options) : texts_(texts), options_(options) {
    // The bottom frame holds the top-level tokens and is never closed.
    frames_.push_back(Frame{TokenStream(), Delimiter::None, 0});
  }

  void punct(char c, Spacing spacing, std::size_t at) {
    out().push(Punct(c, spacing, span_at(at)));
  }
  void ident(std::string_view name, bool raw, std::size_t at) {
    out().push(Ident::unchecked(texts_.get(name), raw, span_at(at)));
  }
  void literal(std::string_view text, std::size_t at) {
    out().push(Literal::from_source(texts_.get(text), span_at(at)));
  }
  // A literal whose text is not in the source as written (a doc comment's).
  void made_literal(std::string&& text, std::size_t at) {
    out().push(Literal::from_source(std::string_view(text), span_at(at)));
  }
  void open(Delimiter d, std::size_t at) { frames_.push_back(Frame{TokenStream(), d, at}); }
  void close() {
    // Popped before out() is called, so the group lands in the enclosing stream.
    Frame f = std::move(frames_.back());
    frames_.pop_back();
    out().push(Group(f.delimiter, std::move(f.stream), span_at(f.open_offset)));
  }
  TokenStream take() { return std::move(frames_.front().stream); }

 private:
  struct Frame {
    TokenStream stream;
    Delimiter delimiter;
    std::size_t open_offset;
  };
  Span span_at(std::size_t offset) const {
    return options_.spans_from_offsets ? Span{static_cast<std::uint32_t>(offset + 1)} : Span{};
  }
  TokenStream& out() { return frames_.back().stream; }

  RecentTexts& texts_;
  LexOptions options_;
  std::vector<Frame> frames_;
};

}  // namespace

SharedText RecentTexts::get(std::string_view text) {
  // The mask picks a valid slot because kSlots is a power of two.
  SharedText& slot = slots_[std::hash<std::string_view>{}(text) & (kSlots - 1)];
  if (slot.view() != text) slot = SharedText(text);
  return slot;
}

Result<TokenStream, LexError> lex(std::string_view text, LexOptions options) {
  RecentTexts texts;
  return lex(text, texts, options);
}

Result<TokenStream, LexError> lex(std::string_view text, RecentTexts& texts, LexOptions options) {
  TreeOut out(texts, options);
  Result<void, LexError> lexed = lexer_rules::Lexer(text, out).run();
  // Success means every group was closed, so take() finds only the bottom frame.
  if (!lexed) return std::move(lexed).error();
  return out.take();
}

LineColumn line_column(std::string_view text, std::size_t offset) {
  if (offset > text.size()) offset = text.size();
  LineColumn lc{1, 1};
  std::size_t i = 0;
  while (i < offset) {
    if (text[i] == '\n') {
      ++lc.line;
      lc.column = 1;
      ++i;
      continue;
    }
    std::size_t j = i;
    if (decode_utf8(text, j) < 0) j = i + 1;
    i = j;
    ++lc.column;
  }
  return lc;
}

}  // namespace hostgen
