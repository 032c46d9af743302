/*
 * Appends tokens to the caller's string and throws where one breaks the rules for text. A push
 * lets before() write the space or test a pending Joint, appends the token, then records in last_
 * and joint_ how the text now ends, which is what the next token is judged by.
 */
#include "tokens/rust_writer.h"

#include <charconv>
#include <stdexcept>

#include "tokens/literal.h"

namespace hostgen {

namespace {

// Both tables are indexed by the value of Delimiter. The inner spaces belong to the brackets, so
// an empty group comes out as `(  )` with two.
constexpr std::string_view kOpen[] = {"( ", "{ ", "[ ", ""};
constexpr std::string_view kClose[] = {" )", " }", " ]", ""};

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

void RustWriter::broken(std::string_view what) {
  throw std::logic_error("a token written as text would not lex back: " + std::string(what));
}

void RustWriter::broken_ident(const Ident& ident) {
  if (ident.span().id != 0) broken("an identifier with a span of the input");
  broken("`" + ident.text() + "`");
}

// `:` then `:` passes and gives `::`; `:` then an identifier throws, since the lexer would read
// that `:` as Alone.
void RustWriter::check_joint(Next next, char punct) const {
  bool touches = joint_ == '\'' ? next == Next::PlainIdent
                                : next == Next::Punct && punct != '\'' &&
                                      !(joint_ == '/' && (punct == '/' || punct == '*'));
  if (!touches) broken(std::string("a Joint `") + joint_ + "` before what it cannot join");
}

void RustWriter::push(const Literal& literal) {
  if (literal.span().id != 0) broken("a literal with a span of the input");
  if (!literal_lexes_back(literal.text())) broken("the literal " + literal.text());
  before(Next::Other);
  out_.append(literal.text());
  last_ = Last::Token;
}

void RustWriter::push(const Group& group) {
  if (group.span().id != 0) broken("a group with a span of the input");
  open(group.delimiter());
  append(group.stream());
  close(group.delimiter());
}

void RustWriter::append(const TokenStream& stream) {
  for (const TokenTree& t : stream) push(t);
}

void RustWriter::open(Delimiter delimiter) {
  if (delimiter == Delimiter::None) broken("a None-delimited group");
  before(Next::Other);
  out_.append(kOpen[static_cast<std::size_t>(delimiter)]);
  last_ = Last::Opening;
}

void RustWriter::close(Delimiter delimiter) {
  // A space comes next, so a Joint punct would be read back as Alone. The caller must pass the
  // delimiter it opened, as none is remembered.
  if (last_ == Last::JointPunct) broken("a Joint punct at the end of a group");
  out_.append(kClose[static_cast<std::size_t>(delimiter)]);
  last_ = Last::Token;
}

void RustWriter::push_string_literal(std::string_view value) {
  before(Next::Other);
  append_quoted_rust_str(out_, value, QuoteStyle::literal);
  last_ = Last::Token;
}

void RustWriter::push_u32_literal(std::uint32_t value) {
  before(Next::Other);
  // The largest value has ten digits, so the conversion cannot run out of room.
  char digits[16];
  auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out_.append(digits, end);
  out_.append("u32");
  last_ = Last::Token;
}

void RustWriter::join_last_punct() {
  if (last_ != Last::Punct) return;
  // No space has been written after the punct yet, so it is the string's last character and a
  // change of state alone joins it.
  last_ = Last::JointPunct;
  joint_ = out_.back();
}

void RustWriter::finish() {
  if (last_ == Last::JointPunct) broken("a Joint punct at the end");
}

}  // namespace hostgen
