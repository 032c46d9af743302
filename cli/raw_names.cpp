/*
 * Passes Rust source through a state machine, one byte at a time, and puts `r#` before the names
 * that lint::needs_raw_in picks for the edition. Bytes go straight to out_, except that an
 * identifier waits in word_ until the byte after it tells a name from a literal's prefix. The
 * state lives in members between chunks, so finish() must follow the last write() or a trailing
 * identifier is lost.
 */
#include "raw_names.h"

#include "lint/keywords.h"

namespace hostgen::cli {
namespace {

bool ident_start(char c) {
  // Bytes from 0x80 up count as letters, which keeps a multi-byte character inside one word even
  // when a chunk ends within it.
  return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         static_cast<unsigned char>(c) >= 0x80;
}

bool ident_continue(char c) {
  return ident_start(c) || (c >= '0' && c <= '9');
}

// The bytes of the UTF-8 sequence a lead byte starts.
std::size_t sequence_length(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
}

}  // namespace

void RawNames::write(std::string_view chunk) {
  for (char c : chunk) step(c);
  if (!out_.empty()) {
    write_(out_);
    out_.clear();
  }
}

void RawNames::finish() {
  // NUL is neither a quote nor `#`, so a trailing `r` or `b` is taken as a name.
  if (state_ == State::Identifier) end_word('\0');
  if (!out_.empty()) write_(out_);
  out_.clear();
}

// The word before `next` is complete: a string prefix, or a name.
void RawNames::end_word(char next) {
  const bool raw_prefix = word_ == "r" || word_ == "br" || word_ == "cr";
  // `r#gen` also comes this way: RawHashes counts one `#`, sees `g` and moves to RawIdent, so no
  // second `r#` is added.
  if (raw_prefix && (next == '#' || next == '"')) {
    out_ += word_;
    hashes_ = 0;
    state_ = State::RawHashes;
    word_.clear();
    return;
  }
  if ((word_ == "b" || word_ == "c") && (next == '"' || next == '\'')) {
    out_ += word_;
    word_.clear();
    state_ = State::Code;  // the quote that follows opens the literal
    return;
  }
  if (lint::needs_raw_in(word_, edition_)) out_ += "r#";
  out_ += word_;
  word_.clear();
  state_ = State::Code;
}

void RawNames::step(char c) {
  switch (state_) {
    case State::Identifier:
      if (ident_continue(c)) {
        word_.push_back(c);
        return;
      }
      end_word(c);
      // end_word() has left Identifier, so this second call handles c in the new state and cannot
      // loop.
      return step(c);
    case State::Number:
      // Suffix letters stay with the number, so the `u8` of `1u8` is never looked up as a name.
      if (ident_continue(c)) break;
      state_ = State::Code;
      return step(c);
    case State::Quote:
      out_.push_back(c);
      if (c == '\\') {
        state_ = State::QuoteEscape;
      } else {
        // Bytes still to come of this character: for `é` (C3 A9) it is 1, so A9 is copied before a
        // closing quote is looked for.
        char_bytes_ = sequence_length(c) - 1;
        state_ = State::QuoteChar;
      }
      return;
    case State::QuoteEscape:  // the escaped character, a quote too
      out_.push_back(c);
      state_ = State::QuoteRest;
      return;
    case State::QuoteRest:
      out_.push_back(c);
      if (c == '\'') state_ = State::Code;
      return;
    case State::QuoteChar:
      if (char_bytes_ > 0) {
        --char_bytes_;
        out_.push_back(c);
        return;
      }
      if (c == '\'') {
        out_.push_back(c);
        state_ = State::Code;
        return;
      }
      // No quote after one character: in `'static` the `s` was taken as the character and `t`
      // leads here, so the rest is copied without a lookup.
      state_ = State::Lifetime;
      return step(c);
    case State::Lifetime:
      if (ident_continue(c)) break;
      state_ = State::Code;
      return step(c);
    case State::String:
      if (c == '\\') state_ = State::StringEscape;
      if (c == '"') state_ = State::Code;
      break;
    case State::StringEscape:
      state_ = State::String;
      break;
    case State::RawHashes:
      if (c == '#') {
        ++hashes_;
      } else if (c == '"') {
        state_ = State::RawString;
      } else if (hashes_ == 1 && ident_start(c)) {
        state_ = State::RawIdent;
      } else {
        state_ = State::Code;
        return step(c);
      }
      break;
    case State::RawIdent:
      if (ident_continue(c)) break;
      state_ = State::Code;
      return step(c);
    case State::RawString:
      if (c == '"') {
        closing_ = 0;
        // Without hashes the first quote ends the string; otherwise as many `#` as opened it must
        // follow.
        state_ = hashes_ == 0 ? State::Code : State::RawClosing;
      }
      break;
    case State::RawClosing:
      if (c == '#') {
        if (++closing_ == hashes_) state_ = State::Code;
        break;
      }
      state_ = State::RawString;
      // c is looked at again because it may be the real closing quote, as the second one in `""#`.
      return step(c);
    case State::Slash:
      if (c == '/') {
        state_ = State::LineComment;
        break;
      }
      if (c == '*') {
        depth_ = 1;
        state_ = State::BlockComment;
        break;
      }
      state_ = State::Code;
      return step(c);
    case State::LineComment:
      if (c == '\n') state_ = State::Code;
      break;
    case State::BlockComment:
      if (c == '*') state_ = State::BlockStar;
      if (c == '/') state_ = State::BlockSlash;
      break;
    case State::BlockStar:
      if (c == '/') {
        state_ = --depth_ == 0 ? State::Code : State::BlockComment;
      } else if (c != '*') {
        state_ = State::BlockComment;
      }
      break;
    case State::BlockSlash:
      if (c == '*') {
        ++depth_;
        state_ = State::BlockComment;
      } else if (c != '/') {
        state_ = State::BlockComment;
      }
      break;
    case State::Code:
      if (ident_start(c)) {
        word_.push_back(c);
        state_ = State::Identifier;
        return;
      }
      if (c >= '0' && c <= '9') state_ = State::Number;
      if (c == '\'') state_ = State::Quote;
      if (c == '"') state_ = State::String;
      if (c == '/') state_ = State::Slash;
      break;
  }
  // Reached by the states that break; those that return have already stored c or handed it to
  // another state.
  out_.push_back(c);
}

}  // namespace hostgen::cli
