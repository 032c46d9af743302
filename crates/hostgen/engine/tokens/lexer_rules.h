// The lexer's rules, over any output: the engine's lexer builds token trees
// with them (lexer.cpp), the printer of the hosts outside the compiler a
// flat sequence. What `Out` is given, in text order:
//
//   punct(ch, spacing, offset)     ident(name, raw, offset)
//   literal(source, offset)        made_literal(std::string&&, offset): a
//                                  literal not in the text as written (a
//                                  doc comment's)
//   open(delimiter, offset) ... close(): a group and what it holds
//
// Offsets are byte offsets of a token's first character; a doc comment's
// tokens all have the comment's.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "tokens/ident.h"
#include "tokens/lexer.h"
#include "tokens/token.h"
#include "tokens/utf8.h"

namespace hostgen::lexer_rules {

// Deeper nesting is refused: every consumer of token trees recurses on groups.
constexpr std::size_t kMaxNesting = 256;

constexpr bool is_punct_char(char c) {
  switch (c) {
    case '=':
    case '<':
    case '>':
    case '!':
    case '~':
    case '+':
    case '-':
    case '*':
    case '/':
    case '%':
    case '^':
    case '&':
    case '|':
    case '@':
    case '.':
    case ',':
    case ';':
    case ':':
    case '#':
    case '$':
    case '?':
      return true;
    default:
      return false;
  }
}

inline bool is_ascii_digit(char c) {
  return c >= '0' && c <= '9';
}

// What a byte can start, for the common cases the lexer takes without
// looking further: one table lookup per byte.
enum ByteClass : std::uint8_t {
  kOther,        // the general path decides (quotes, `/`, digits, unknown bytes)
  kSpace,        // ASCII white space
  kIdentStart,   // a letter or `_` that cannot start a literal prefix
  kPrefixStart,  // `r`, `b`, `c`: an identifier or a prefixed literal
  kIdentDigit,   // a digit: continues an identifier
  kPunct,        // a punct character other than `/`
  kOpen,         // `(`, `[`, `{`
  kClose,        // `)`, `]`, `}`
  kNonAscii,     // a byte of a multi-byte character
};

inline constexpr auto kByteClass = [] {
  std::array<ByteClass, 256> table{};
  for (int c = 0; c < 256; ++c) {
    ByteClass k = kOther;
    if (c >= 0x80) {
      k = kNonAscii;
    } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == 0x0B || c == 0x0C) {
      k = kSpace;
    } else if (c == 'r' || c == 'b' || c == 'c') {
      k = kPrefixStart;
    } else if (c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
      k = kIdentStart;
    } else if (c >= '0' && c <= '9') {
      k = kIdentDigit;
    } else if (c != '/' && is_punct_char(static_cast<char>(c))) {
      k = kPunct;
    } else if (c == '(' || c == '[' || c == '{') {
      k = kOpen;
    } else if (c == ')' || c == ']' || c == '}') {
      k = kClose;
    }
    table[c] = k;
  }
  return table;
}();

inline ByteClass byte_class(char c) {
  return kByteClass[static_cast<unsigned char>(c)];
}
// The delimiter of a group's opening or closing character.
inline Delimiter delimiter_of(char c) {
  if (c == '(' || c == ')') return Delimiter::Parenthesis;
  if (c == '[' || c == ']') return Delimiter::Bracket;
  return Delimiter::Brace;
}
// Whether the byte after an ASCII identifier ends it as a plain identifier:
// not a character past ASCII (which may continue it) nor a quote or `#`
// (which would make it a literal's prefix).
inline bool ends_plain_ident(char c) {
  return byte_class(c) != kNonAscii && c != '"' && c != '\'' && c != '#';
}
// Whether the `r`, `b` or `c` at `i` may start a literal or a raw
// identifier rather than a plain identifier: a quote or `#` after it, or
// after the `r` of `br` and `cr`.
inline bool starts_prefixed_literal(const char* s, std::size_t n, std::size_t i) {
  auto quote_or_hash = [&](std::size_t at) {
    return at < n && (s[at] == '"' || s[at] == '\'' || s[at] == '#');
  };
  return quote_or_hash(i + 1) ||
         (s[i] != 'r' && i + 1 < n && s[i + 1] == 'r' && quote_or_hash(i + 2));
}
// The spacing of a punct whose next character is at `next`: Joint before
// another punct, Alone before anything else and before a comment, which
// separates as white space does.
inline Spacing punct_spacing(const char* s, std::size_t n, std::size_t next) {
  if (next >= n) return Spacing::Alone;
  if (byte_class(s[next]) == kPunct) return Spacing::Joint;
  if (s[next] != '/') return Spacing::Alone;
  const bool comment = next + 1 < n && (s[next + 1] == '/' || s[next + 1] == '*');
  return comment ? Spacing::Alone : Spacing::Joint;
}
// An ASCII letter, digit or `_`.
inline bool continues_ascii_ident(ByteClass k) {
  return k == kIdentStart || k == kPrefixStart || k == kIdentDigit;
}

template <class Out>
class Lexer {
 public:
  Lexer(std::string_view s, Out& out) : s_(s), out_(out) {}

  Result<void, LexError> run() {
    // The common tokens are taken on local copies of the text and the
    // position: the output's stores (a token's character among them) may
    // alias the members, the locals they cannot.
    const char* const s = s_.data();
    const std::size_t n = s_.size();
    std::size_t i = i_;
    while (true) {
      while (i < n && byte_class(s[i]) == kSpace) ++i;
      if (i >= n) break;
      const char c = s[i];
      switch (byte_class(c)) {
        case kPrefixStart:
          if (starts_prefixed_literal(s, n, i)) break;
          [[fallthrough]];
        case kIdentStart: {
          std::size_t j = i + 1;
          while (j < n && continues_ascii_ident(byte_class(s[j]))) ++j;
          if (j == n || ends_plain_ident(s[j])) {
            out_.ident(std::string_view(s + i, j - i), false, i);
            i = j;
            continue;
          }
          // A character past ASCII or a literal's quote: the general rules.
          i_ = j;
          eat_ident_continue();
          if (!ident_end(i)) return std::move(err_);
          i = i_;
          continue;
        }
        case kPunct:
          out_.punct(c, punct_spacing(s, n, i + 1), i);
          ++i;
          continue;
        case kOpen:
          // A fault (too deep, unmatched) is reported by the general rules.
          if (!open_group(delimiter_of(c), i)) break;
          ++i;
          continue;
        case kClose:
          if (!close_group(delimiter_of(c))) break;
          ++i;
          continue;
        default:
          break;
      }
      i_ = i;
      skip_trivia_and_docs();
      if (failed_) return std::move(err_);
      if (i_ >= n) break;
      if (!token()) return std::move(err_);
      i = i_;
    }
    if (depth_ != 0) {
      error("this file contains an unclosed delimiter", open_[depth_ - 1].offset);
      return std::move(err_);
    }
    return {};
  }

 private:
  struct Open {
    Delimiter delimiter;
    std::size_t offset;
  };

  bool error(std::string message, std::size_t offset) {
    if (!failed_) {
      failed_ = true;
      err_.message = std::move(message);
      err_.offset = offset;
    }
    return false;
  }
  char peek(std::size_t k = 0) const { return i_ + k < s_.size() ? s_[i_ + k] : '\0'; }

  // Code point at `at`, or -1 when the bytes there are not UTF-8.
  std::int32_t cp_at(std::size_t at, std::size_t& len) const {
    std::size_t j = at;
    std::int32_t c = decode_utf8(s_, j);
    len = j - at;
    return c;
  }

  bool ident_start_at(std::size_t at) const {
    if (at >= s_.size()) return false;
    char c = s_[at];
    if (c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
    if (static_cast<unsigned char>(c) < 0x80) return false;
    std::size_t len;
    std::int32_t cp = cp_at(at, len);
    return cp >= 0 && is_xid_start(static_cast<char32_t>(cp));
  }

  // Advances over identifier-continue characters from `i_`.
  void eat_ident_continue() {
    std::size_t i = i_;
    while (i < s_.size()) {
      const ByteClass k = byte_class(s_[i]);
      if (continues_ascii_ident(k)) {
        ++i;
        continue;
      }
      if (k != kNonAscii) break;
      std::size_t len;
      std::int32_t cp = cp_at(i, len);
      if (cp < 0 || !is_xid_continue(static_cast<char32_t>(cp))) break;
      i += len;
    }
    i_ = i;
  }

  static bool is_whitespace_cp(std::int32_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == 0x0B || c == 0x0C || c == 0x85 ||
           c == 0x200E || c == 0x200F || c == 0x2028 || c == 0x2029;
  }

  // Skips white space and plain comments; turns doc comments into attributes.
  void skip_trivia_and_docs() {
    while (i_ < s_.size() && !failed_) {
      char c = s_[i_];
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == 0x0B || c == 0x0C) {
        ++i_;
        continue;
      }
      if (static_cast<unsigned char>(c) >= 0x80) {
        std::size_t len;
        std::int32_t cp = cp_at(i_, len);
        if (cp >= 0 && is_whitespace_cp(cp)) {
          i_ += len;
          continue;
        }
        return;
      }
      if (c == '/' && peek(1) == '/') {
        line_comment();
        continue;
      }
      if (c == '/' && peek(1) == '*') {
        block_comment();
        continue;
      }
      return;
    }
  }

  void line_comment() {
    std::size_t start = i_;
    std::size_t end = s_.find('\n', i_);
    if (end == std::string_view::npos) end = s_.size();
    std::string_view text = s_.substr(start, end - start);
    i_ = end;
    if (!validate_utf8(start, end)) return;
    // `///x` is an outer doc comment, `//!x` an inner one; `////` is plain.
    if (text.size() >= 3 && text[2] == '/' && !(text.size() >= 4 && text[3] == '/')) {
      doc_attribute(text.substr(3), false, start);
    } else if (text.size() >= 3 && text[2] == '!') {
      doc_attribute(text.substr(3), true, start);
    }
  }

  void block_comment() {
    std::size_t start = i_;
    i_ += 2;
    std::size_t depth = 1;
    while (i_ < s_.size()) {
      if (s_[i_] == '/' && peek(1) == '*') {
        ++depth;
        i_ += 2;
      } else if (s_[i_] == '*' && peek(1) == '/') {
        i_ += 2;
        if (--depth == 0) break;
      } else {
        ++i_;
      }
    }
    if (depth != 0) {
      error("unterminated block comment", start);
      return;
    }
    if (!validate_utf8(start, i_)) return;
    std::string_view text = s_.substr(start, i_ - start);
    // `/** x */` and `/*! x */` are doc comments; `/**/` and `/***` are not.
    if (text.size() >= 5 && text[2] == '*' && text[3] != '*') {
      doc_attribute(text.substr(3, text.size() - 5), false, start);
    } else if (text.size() >= 5 && text[2] == '!') {
      doc_attribute(text.substr(3, text.size() - 5), true, start);
    }
  }

  bool validate_utf8(std::size_t from, std::size_t to) {
    std::size_t j = from;
    while (j < to) {
      if (static_cast<unsigned char>(s_[j]) < 0x80) {
        ++j;
        continue;
      }
      std::size_t at = j;
      if (decode_utf8(s_.substr(0, to), j) < 0) return error("invalid UTF-8 in input", at);
    }
    return true;
  }

  // `#[doc = r"text"]` (inner: `#![...]`), the text wrapped in as many `#`
  // as it needs, as the compiler desugars doc comments.
  void doc_attribute(std::string_view text, bool inner, std::size_t at) {
    std::size_t hashes = 0;
    for (std::size_t k = 0; k < text.size(); ++k) {
      if (text[k] != '"') continue;
      std::size_t n = 1;
      while (k + n < text.size() && text[k + n] == '#') ++n;
      hashes = std::max(hashes, n);
    }
    std::string lit = "r";
    lit.append(hashes, '#');
    lit.push_back('"');
    lit.append(text);
    lit.push_back('"');
    lit.append(hashes, '#');
    out_.punct('#', inner ? Spacing::Joint : Spacing::Alone, at);
    if (inner) out_.punct('!', Spacing::Alone, at);
    out_.open(Delimiter::Bracket, at);
    out_.ident("doc", false, at);
    out_.punct('=', Spacing::Alone, at);
    out_.made_literal(std::move(lit), at);
    out_.close();
  }

  bool token() {
    std::size_t start = i_;
    char c = s_[i_];
    switch (c) {
      case '(':
        return open(Delimiter::Parenthesis);
      case '[':
        return open(Delimiter::Bracket);
      case '{':
        return open(Delimiter::Brace);
      case ')':
        return close(Delimiter::Parenthesis, ')');
      case ']':
        return close(Delimiter::Bracket, ']');
      case '}':
        return close(Delimiter::Brace, '}');
      case '"':
        return quoted_string(start, start);
      case '\'':
        return quote_or_lifetime(start);
      default:
        break;
    }
    if (is_ascii_digit(c)) return number(start);
    if (is_punct_char(c)) {
      punct(c, start);
      return true;
    }
    if (ident_start_at(i_)) return ident_or_prefixed(start);
    std::size_t len;
    std::int32_t cp = cp_at(i_, len);
    if (cp < 0) return error("invalid UTF-8 in input", start);
    return error("unknown start of token: " + describe(cp, len), start);
  }

  std::string describe(std::int32_t cp, std::size_t len) const {
    if (cp < 0x20 || cp == 0x7F) {
      static constexpr char kHex[] = "0123456789abcdef";
      std::string s = "\\u{";
      if (cp >= 16) s.push_back(kHex[cp >> 4]);
      s.push_back(kHex[cp & 15]);
      return s + "}";
    }
    return std::string(s_.substr(i_, len));
  }

  // The punct character `c` at `start` (== i_).
  [[gnu::always_inline]] void punct(char c, std::size_t start) {
    ++i_;
    out_.punct(c, punct_spacing(s_.data(), s_.size(), i_), start);
  }

  // The identifier from `start` to `i_`, unless a quote or `#` follows it.
  [[gnu::always_inline]] bool ident_end(std::size_t start) {
    const std::string_view text(s_.data() + start, i_ - start);
    if (i_ < s_.size() && (s_[i_] == '"' || s_[i_] == '\'' || s_[i_] == '#')) {
      // Reserved for literal prefixes since the 2021 edition.
      return error("prefix `" + std::string(text) + "` is unknown", start);
    }
    out_.ident(text, false, start);
    return true;
  }

  // Opens a group at `at`, unless groups nest too deeply there.
  bool open_group(Delimiter d, std::size_t at) {
    if (depth_ >= kMaxNesting) [[unlikely]]
      return false;
    open_[depth_++] = Open{d, at};
    out_.open(d, at);
    return true;
  }
  // Closes the innermost group, when `d` is its delimiter.
  bool close_group(Delimiter d) {
    if (depth_ == 0 || open_[depth_ - 1].delimiter != d) [[unlikely]]
      return false;
    --depth_;
    out_.close();
    return true;
  }

  bool open(Delimiter d) {
    if (!open_group(d, i_)) return error("delimiters nested too deeply", i_);
    ++i_;
    return true;
  }

  bool close(Delimiter d, char ch) {
    if (!close_group(d)) return unmatched_close(ch);
    ++i_;
    return true;
  }
  [[gnu::cold, gnu::noinline]] bool unmatched_close(char ch) {
    const char* what = depth_ == 0 ? "unexpected" : "mismatched";
    return error(std::string(what) + " closing delimiter: `" + ch + "`", i_);
  }

  // An identifier, a raw identifier, or a literal with a prefix
  // (b"", br"", b'', r"", c"", cr"").
  bool ident_or_prefixed(std::size_t start) {
    char c = s_[i_];
    char n1 = peek(1), n2 = peek(2);
    if (c == 'r' && n1 == '#' && ident_start_at(i_ + 2)) {
      i_ += 2;
      std::size_t name_start = i_;
      eat_ident_continue();
      std::string_view name = s_.substr(name_start, i_ - name_start);
      if (!can_be_raw(name))
        return error("`" + std::string(name) + "` cannot be a raw identifier", start);
      out_.ident(name, true, start);
      return true;
    }
    if (c == 'r' && (n1 == '"' || n1 == '#')) return raw_string(start, i_ + 1);
    if (c == 'b' && n1 == '"') return quoted_string(start, i_ + 1);
    if (c == 'b' && n1 == '\'') {
      i_ += 1;
      return char_literal(start);
    }
    if (c == 'b' && n1 == 'r' && (n2 == '"' || n2 == '#')) return raw_string(start, i_ + 2);
    if (c == 'c' && n1 == '"') return quoted_string(start, i_ + 1);
    if (c == 'c' && n1 == 'r' && (n2 == '"' || n2 == '#')) return raw_string(start, i_ + 2);
    eat_ident_continue();
    return ident_end(start);
  }

  // `"..."` starting with the quote at `quote`; the literal starts at `start`.
  bool quoted_string(std::size_t start, std::size_t quote) {
    std::size_t j = quote + 1;
    while (j < s_.size()) {
      char c = s_[j];
      if (c == '\\') {
        j += 2;
        continue;
      }
      if (c == '"') break;
      ++j;
    }
    if (j >= s_.size()) {
      const char* what = s_[start] == 'b'   ? "unterminated double quote byte string"
                         : s_[start] == 'c' ? "unterminated C string"
                                            : "unterminated double quote string";
      return error(what, start);
    }
    if (!validate_utf8(quote, j)) return false;
    i_ = j + 1;
    return literal_with_suffix(start);
  }

  // `r#"..."#` with the first `#` or `"` at `at`.
  bool raw_string(std::size_t start, std::size_t at) {
    std::size_t j = at;
    std::size_t hashes = 0;
    while (j < s_.size() && s_[j] == '#') ++hashes, ++j;
    if (hashes > 255) {
      return error("too many `#` symbols: raw strings may be delimited by up to 255 `#` symbols",
                   start);
    }
    if (j >= s_.size() || s_[j] != '"') {
      return error("found invalid character; only `#` is allowed in raw string delimitation",
                   start);
    }
    ++j;
    while (true) {
      std::size_t q = s_.find('"', j);
      if (q == std::string_view::npos) return error("unterminated raw string", start);
      std::size_t k = 0;
      while (k < hashes && q + 1 + k < s_.size() && s_[q + 1 + k] == '#') ++k;
      if (k == hashes) {
        if (!validate_utf8(start, q)) return false;
        i_ = q + 1 + hashes;
        return literal_with_suffix(start);
      }
      j = q + 1;
    }
  }

  // A char literal `'x'` (or byte literal when `start` is at the `b`) whose
  // opening quote is at `i_`.
  bool char_literal(std::size_t start) {
    std::size_t j = i_ + 1;
    if (j < s_.size() && s_[j] == '\\') j += 2;
    while (j < s_.size() && s_[j] != '\'' && s_[j] != '\n') ++j;
    if (j >= s_.size() || s_[j] != '\'') {
      return error(
          s_[start] == 'b' ? "unterminated byte constant" : "unterminated character literal",
          start);
    }
    if (!validate_utf8(start, j)) return false;
    i_ = j + 1;
    return literal_with_suffix(start);
  }

  // After `'`: a lifetime (`'a` as Joint `'` plus identifier) or a char literal.
  bool quote_or_lifetime(std::size_t start) {
    std::size_t after = i_ + 1;
    bool can_be_lifetime = false;
    if (after < s_.size() && ident_start_at(after)) {
      std::size_t len;
      cp_at(after, len);
      can_be_lifetime = !(after + len < s_.size() && s_[after + len] == '\'');
    } else if (after + 1 < s_.size() && s_[after] == 'r' && s_[after + 1] == '#') {
      can_be_lifetime = true;
    }
    if (!can_be_lifetime) return char_literal(start);
    std::size_t save = i_;
    i_ = after;
    bool raw = false;
    if (s_[i_] == 'r' && peek(1) == '#' && ident_start_at(i_ + 2)) {
      raw = true;
      i_ += 2;
    }
    std::size_t name_start = i_;
    std::size_t len;
    cp_at(i_, len);
    i_ += len;
    eat_ident_continue();
    if (i_ < s_.size() && s_[i_] == '\'') {
      // `'ab'`: a char literal of several characters; let the char rule reject it later.
      i_ = save;
      return char_literal(start);
    }
    out_.punct('\'', Spacing::Joint, start);
    out_.ident(s_.substr(name_start, i_ - name_start), raw, start);
    return true;
  }

  // Takes an identifier suffix directly after a literal and pushes it.
  bool literal_with_suffix(std::size_t start) {
    if (ident_start_at(i_)) {
      // Every identifier start continues one too: this takes the first
      // character whole, however many bytes it has.
      eat_ident_continue();
    }
    out_.literal(std::string_view(s_.data() + start, i_ - start), start);
    return true;
  }

  bool number(std::size_t start) {
    if (s_[i_] == '0' && (peek(1) == 'x' || peek(1) == 'o' || peek(1) == 'b')) {
      bool hex = peek(1) == 'x';
      i_ += 2;
      bool any = false;
      while (i_ < s_.size()) {
        char c = s_[i_];
        bool digit =
            is_ascii_digit(c) || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
        if (!digit && c != '_') break;
        any = any || digit;
        ++i_;
      }
      if (!any) return error("no valid digits found for number", start);
      return literal_with_suffix(start);
    }
    while (i_ < s_.size() && (is_ascii_digit(s_[i_]) || s_[i_] == '_')) ++i_;
    // A fraction: `.` not followed by another `.` or an identifier start.
    if (peek() == '.' && peek(1) != '.' && !ident_start_at(i_ + 1)) {
      ++i_;
      if (is_ascii_digit(peek())) {
        while (i_ < s_.size() && (is_ascii_digit(s_[i_]) || s_[i_] == '_')) ++i_;
      } else {
        // `1.` ends the literal; nothing may be glued to it.
        out_.literal(s_.substr(start, i_ - start), start);
        return true;
      }
    }
    if (peek() == 'e' || peek() == 'E') {
      std::size_t k = 1;
      if (peek(k) == '+' || peek(k) == '-') ++k;
      std::size_t digits_at = i_ + k;
      std::size_t j = digits_at;
      while (j < s_.size() && s_[j] == '_') ++j;
      if (j >= s_.size() || !is_ascii_digit(s_[j])) {
        return error("expected at least one digit in exponent", start);
      }
      i_ = digits_at;
      while (i_ < s_.size() && (is_ascii_digit(s_[i_]) || s_[i_] == '_')) ++i_;
    }
    return literal_with_suffix(start);
  }

  std::string_view s_;
  Out& out_;
  std::size_t i_ = 0;
  std::array<Open, kMaxNesting> open_;  // the groups open, the innermost last
  std::size_t depth_ = 0;
  bool failed_ = false;
  LexError err_;
};

}  // namespace hostgen::lexer_rules
