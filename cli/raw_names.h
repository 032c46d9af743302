// Rust source text rewritten for one edition: every identifier that the
// edition refuses as a name but that the macros' names may carry (read by
// edition 2021, see lint/keywords.h) gets the `r#` prefix, so that printed
// expansions compile in a package of that edition as the macros' tokens do.
//
//   RawNames raw(2024, write);
//   raw.write("pub fn gen() {} const S: &str = \"gen\";");
//   raw.finish();   // wrote: pub fn r#gen() {} const S: &str = "gen";
//
// Strings, characters, lifetimes, comments, literal suffixes and raw
// identifiers are left as they are. The text comes in chunks cut anywhere.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace hostgen::cli {

class RawNames {
 public:
  using Write = std::function<void(std::string_view)>;
  RawNames(int edition, Write write) : edition_(edition), write_(std::move(write)) {}

  void write(std::string_view chunk);
  // Ends the text: writes what an unfinished identifier held back.
  void finish();

 private:
  enum class State {
    Code,
    Identifier,   // word_ holds it
    Number,       // digits and a suffix
    Quote,        // after ' : a character or a lifetime
    QuoteEscape,  // after '\ : the escaped character
    QuoteRest,    // the rest of an escape, to the closing '
    QuoteChar,    // after 'x : ' ends a character, else a lifetime
    Lifetime,
    String,  // "...", b"...", c"..."
    StringEscape,
    RawHashes,   // r#..., br#..., cr#...: hashes_ counted
    RawIdent,    // r#name
    RawString,   // r##"...
    RawClosing,  // "# after a raw string's quote: closing_ hashes seen
    Slash,
    LineComment,
    BlockComment,  // depth_ levels
    BlockStar,     // * in a block comment
    BlockSlash,    // / in a block comment
  };

  void step(char c);
  void end_word(char next);

  int edition_;
  Write write_;
  State state_ = State::Code;
  std::string word_;
  std::string out_;
  std::size_t hashes_ = 0, closing_ = 0, depth_ = 0, char_bytes_ = 0;
};

}  // namespace hostgen::cli
