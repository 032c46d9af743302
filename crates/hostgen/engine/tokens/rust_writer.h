// The one writer of generated Rust: tokens written as spaced source as they
// are made, one space between every two tokens but after a Joint punct, and
// inside delimiters (`f ( a :: b , 'c )`). The compiler's lexer reads such
// text back as exactly the tokens written, in every edition, when each
// token keeps the rules below; so the plug-in hands the text to the
// compiler to lex in one call, and the CLI and the tests lex it back with
// the engine's lexer (tokens/lexer.h).
//
// The rules: every token carries the call-site span (text has no other);
// no None-delimited group (text has none); no `$crate` identifier; a literal
// of a form every edition lexes alike (numbers, strings, characters, byte and
// raw strings, but not `-1` or `c"..."`); and each punct's spacing is the
// one the lexer gives it: Joint only before another punct (but a `'`, and
// `/` before `/` or `*`, which would open a comment), and `'` only as a
// lifetime's, Joint before a plain identifier.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tokens/token.h"

namespace hostgen {

// Whether a literal's source text lexes back alike in every edition.
bool literal_lexes_back(std::string_view text);

// Appends tokens to `out` in the spaced form. Every token is checked against
// the rules as it is written; one that breaks them is a fault of the engine
// and throws std::logic_error.
//
//   RustWriter t(out);
//   t.push(Ident::unchecked("mod")); t.open(Delimiter::Brace); ...; t.close(Delimiter::Brace);
//   t.finish();
class RustWriter {
 public:
  explicit RustWriter(std::string& out) : out_(out) {}
  RustWriter(const RustWriter&) = delete;
  RustWriter& operator=(const RustWriter&) = delete;

  void push(const Ident& ident) {
    const std::string& text = ident.text();
    // `$crate` is the one identifier text that starts with `$`.
    if (ident.span().id != 0 || (!text.empty() && text[0] == '$')) broken_ident(ident);
    before(ident.is_raw() ? Next::Ident : Next::PlainIdent);
    if (ident.is_raw()) out_.append("r#");
    out_.append(text);
    last_ = Last::Token;
  }
  void push(Punct punct) {
    if (punct.span().id != 0) broken("a punct with a span of the input");
    before(Next::Punct, punct.ch());
    out_.push_back(punct.ch());
    if (punct.spacing() == Spacing::Joint) {
      last_ = Last::JointPunct;
      joint_ = punct.ch();
    } else {
      if (punct.ch() == '\'') broken("an Alone `'`");
      last_ = Last::Punct;
    }
  }
  void push(const Literal& literal);
  void push(const Group& group);
  void push(const TokenTree& tree) {
    switch (tree.kind()) {
      case TokenKind::Ident:
        return push(tree.ident());
      case TokenKind::Punct:
        return push(tree.punct());
      case TokenKind::Literal:
        return push(tree.literal());
      case TokenKind::Group:
        return push(tree.group());
    }
  }
  void push(const TokenStream& stream) { append(stream); }
  void append(const TokenStream& stream);

  // A group written in place: open, its contents, close.
  void open(Delimiter delimiter);
  void close(Delimiter delimiter);

  // A plain identifier's text, already known to be valid (Ident::make's
  // check, say), written without making the identifier.
  void push_plain_ident(std::string_view text) {
    before(Next::PlainIdent);
    out_.append(text);
    last_ = Last::Token;
  }

  // Literals made straight into the text: the source text that
  // Literal::string and Literal::u32_suffixed would hold.
  void push_string_literal(std::string_view value);
  void push_u32_literal(std::uint32_t value);

  // Makes the last token Joint to the punct written next, when it is a
  // punct (as a repetition's separator is joined to one).
  void join_last_punct();

  // Whether anything has been written since construction or restart().
  bool empty() const { return last_ == Last::Nothing; }
  // Goes on as at the start of a text: the next token gets no space before
  // it (the owner of the string took or cut what was written).
  void restart() {
    last_ = Last::Nothing;
    joint_ = 0;
  }

  // What a writer needs to go on after some text: how that text ended.
  struct State {
    std::uint8_t last;
    char joint;
  };
  State state() const { return {static_cast<std::uint8_t>(last_), joint_}; }
  // Appends text that another RustWriter wrote after a first token (the
  // text from the space after it on) and takes over how it ended; the
  // caller wrote the same first token here. Templates keep their fixed
  // tokens so, checked and printed once.
  void append_written(std::string_view text, State after) {
    out_.append(text);
    last_ = static_cast<Last>(after.last);
    joint_ = after.joint;
  }
  // Ends the text: its last token must not wait for a successor.
  void finish();

 private:
  enum class Last : std::uint8_t { Nothing, Opening, Token, Punct, JointPunct };
  enum class Next : std::uint8_t { Ident, PlainIdent, Punct, Other };

  // Checks the token about to be written against a Joint punct before it,
  // and writes the space that separates them.
  void before(Next next, char punct = 0) {
    if (last_ == Last::JointPunct) return check_joint(next, punct);
    if (last_ == Last::Token || last_ == Last::Punct) out_.push_back(' ');
  }
  void check_joint(Next next, char punct) const;
  [[noreturn]] static void broken(std::string_view what);
  [[noreturn]] static void broken_ident(const Ident& ident);

  std::string& out_;
  Last last_ = Last::Nothing;
  char joint_ = 0;  // the last token's character when it is a Joint punct
};

}  // namespace hostgen
