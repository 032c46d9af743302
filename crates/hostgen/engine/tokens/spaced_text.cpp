/*
 * Turns token trees into text with one space between tokens, and refuses trees that such text
 * could not bring back. The free functions work on finished trees: print_spaced recurses through
 * groups without checking, while stream_lexes_back tests each tree and its right-hand neighbour.
 * SpacedText writes token by token and keeps only how the text ended (last_ and joint_), from
 * which the next write decides on a space, no space or a throw. Both ways share kOpen and kClose,
 * which keeps their output identical.
 */
#include "tokens/spaced_text.h"

#include <charconv>
#include <stdexcept>

#include "tokens/literal.h"

namespace hostgen {

namespace {

// Indexed by the numeric value of Delimiter, so the order must follow that enum. The inner spaces
// belong to the brackets: an empty parenthesis group comes out as `(  )`, with two spaces, in both
// writers.
constexpr std::string_view kOpen[] = {"( ", "{ ", "[ ", ""};
constexpr std::string_view kClose[] = {" )", " }", " ]", ""};

void print_spaced_tree(const TokenTree& t, std::string& out);

void print_spaced_trees(const TokenTree* begin, const TokenTree* end, std::string& out) {
  for (const TokenTree* p = begin; p != end; ++p) {
    // The first tree gets no space because the opening bracket already carries one.
    if (p != begin && !(p[-1].is_punct() && p[-1].punct().spacing() == Spacing::Joint)) {
      out.push_back(' ');
    }
    print_spaced_tree(*p, out);
  }
}

void print_spaced_tree(const TokenTree& t, std::string& out) {
  switch (t.kind()) {
    case TokenKind::Ident:
      if (t.ident().is_raw()) out.append("r#");
      out.append(t.ident().text());
      return;
    case TokenKind::Punct:
      out.push_back(t.punct().ch());
      return;
    case TokenKind::Literal:
      out.append(t.literal().text());
      return;
    case TokenKind::Group: {
      const Group& g = t.group();
      auto d = static_cast<std::size_t>(g.delimiter());
      out.append(kOpen[d]);
      print_spaced_trees(g.stream().begin(), g.stream().end(), out);
      out.append(kClose[d]);
      return;
    }
  }
}

}  // namespace

// Numbers, strings, characters, byte strings and raw strings lex alike in
// every edition; `-1`, `c"..."` (a literal from edition 2021 on) and any
// other form do not.
bool literal_lexes_back(std::string_view text) {
  if (text.empty()) return false;
  char c = text[0];
  if ((c >= '0' && c <= '9') || c == '"' || c == '\'') return true;
  if (text.size() < 2) return false;
  if (c == 'b') return text[1] == '"' || text[1] == '\'' || text[1] == 'r';
  if (c == 'r') return text[1] == '"' || text[1] == '#';
  return false;
}

bool tree_lexes_back(const TokenTree& t) {
  // The recursion through stream_lexes_back repeats this for every token inside a group, so one
  // foreign span at any depth refuses the whole tree.
  if (t.span().id != 0) return false;
  switch (t.kind()) {
    case TokenKind::Ident:
      return t.ident().text() != "$crate";
    case TokenKind::Punct:
      return true;
    case TokenKind::Literal:
      return literal_lexes_back(t.literal().text());
    case TokenKind::Group:
      return t.group().delimiter() != Delimiter::None && stream_lexes_back(t.group().stream());
  }
  return false;
}

// The lexer makes a punct Joint exactly when a punct follows it unspaced,
// and the `'` of a lifetime Joint to its identifier; `//` and `/*` open
// comments.
bool spacing_lexes_back(const TokenTree& t, const TokenTree* next) {
  if (!t.is_punct()) return true;
  const Punct& p = t.punct();
  if (p.ch() == '\'') {
    return p.spacing() == Spacing::Joint && next != nullptr && next->is_ident() &&
           !next->ident().is_raw();
  }
  // The printed space keeps an Alone punct apart from whatever follows, so its neighbour need not
  // be looked at.
  if (p.spacing() == Spacing::Alone) return true;
  if (next == nullptr || !next->is_punct()) return false;
  char n = next->punct().ch();
  return n != '\'' && !(p.ch() == '/' && (n == '/' || n == '*'));
}

bool stream_lexes_back(const TokenStream& s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    // The last tree gets null, so a stream ending in a Joint punct is refused, also when it is the
    // inside of a group.
    const TokenTree* next = i + 1 < s.size() ? &s[i + 1] : nullptr;
    if (!tree_lexes_back(s[i]) || !spacing_lexes_back(s[i], next)) return false;
  }
  return true;
}

void print_spaced(const TokenTree* begin, const TokenTree* end, std::string& out) {
  print_spaced_trees(begin, end, out);
}

void SpacedText::broken(std::string_view what) {
  throw std::logic_error("a token written as text would not lex back: " + std::string(what));
}

void SpacedText::broken_ident(const Ident& ident) {
  if (ident.span().id != 0) broken("an identifier with a span of the input");
  broken("`" + ident.text() + "`");
}

// Only meaningful while last_ is JointPunct, as joint_ is stale otherwise. After a Joint `:`
// another `:` passes; after a Joint `/` a `*` throws, since the two would open a comment.
void SpacedText::check_joint(Next next, char punct) const {
  bool touches = joint_ == '\'' ? next == Next::PlainIdent
                                : next == Next::Punct && punct != '\'' &&
                                      !(joint_ == '/' && (punct == '/' || punct == '*'));
  if (!touches) broken(std::string("a Joint `") + joint_ + "` before what it cannot join");
}

void SpacedText::push(const Literal& literal) {
  if (literal.span().id != 0) broken("a literal with a span of the input");
  if (!literal_lexes_back(literal.text())) broken("the literal " + literal.text());
  before(Next::Other);
  out_.append(literal.text());
  last_ = Last::Token;
}

void SpacedText::push(const Group& group) {
  if (group.span().id != 0) broken("a group with a span of the input");
  open(group.delimiter());
  append(group.stream());
  close(group.delimiter());
}

void SpacedText::append(const TokenStream& stream) {
  for (const TokenTree& t : stream) push(t);
}

void SpacedText::open(Delimiter delimiter) {
  if (delimiter == Delimiter::None) broken("a None-delimited group");
  before(Next::Other);
  out_.append(kOpen[static_cast<std::size_t>(delimiter)]);
  last_ = Last::Opening;
}

// The closing text starts with a space, which would part a Joint punct from its successor.
// Afterwards the group counts as an ordinary token.
void SpacedText::close(Delimiter delimiter) {
  if (last_ == Last::JointPunct) broken("a Joint punct at the end of a group");
  out_.append(kClose[static_cast<std::size_t>(delimiter)]);
  last_ = Last::Token;
}

void SpacedText::push_string_literal(std::string_view value) {
  before(Next::Other);
  append_quoted_rust_str(out_, value, QuoteStyle::literal);
  last_ = Last::Token;
}

void SpacedText::push_u32_literal(std::uint32_t value) {
  before(Next::Other);
  // The largest value, 4294967295, has ten digits, so the buffer cannot overflow and the error
  // code is not looked at.
  char digits[16];
  auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out_.append(digits, end);
  out_.append("u32");
  last_ = Last::Token;
}

// Works after the fact because the space after a token is written only by the next token's
// before(). A punct is written as one character, so out_.back() is the punct itself. After
// anything but an Alone punct this does nothing.
void SpacedText::join_last_punct() {
  if (last_ != Last::Punct) return;
  last_ = Last::JointPunct;
  joint_ = out_.back();
}

void SpacedText::finish() {
  if (last_ == Last::JointPunct) broken("a Joint punct at the end");
}

}  // namespace hostgen
