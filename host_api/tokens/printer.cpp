#include "tokens/printer.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <deque>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "tokens/flat_tokens.h"

namespace hostgen {
namespace {

// The printer decides between "no space", "space" and "new line" for every
// gap between two tokens. Required spaces keep the lexer from gluing tokens
// together (two words, an Alone punct before a punct, `1.` before a group);
// everything else is cosmetic and aims at code that reads as written by hand.
//
// It walks a flat sequence (tokens/flat_tokens.h): the text it lexed from or
// the trees it was given, flattened. A level's next token is `extent` on.

bool is_word(const FlatToken& t) {
  return t.is_ident() || t.is_literal();
}
bool is_punct(const FlatToken& t, char c) {
  return t.is_punct() && t.ch == c;
}

bool is_unsuffixed_decimal(const FlatToken& t) {
  if (!t.is_literal()) return false;
  const std::string_view s = t.text();
  if (s.empty()) return false;
  for (char c : s) {
    if (!((c >= '0' && c <= '9') || c == '_')) return false;
  }
  return true;
}

bool ends_with_dot(const FlatToken& t) {
  return t.is_literal() && !t.text().empty() && t.text().back() == '.';
}

// Whether the space between `a` and `b` depends on the token after `b`.
bool space_looks_past(const FlatToken& a, const FlatToken& b) {
  return is_unsuffixed_decimal(a) && is_punct(b, '.');
}

// True when a space is needed between `a` and `b` so that the text lexes
// back to the same two tokens (`c` follows `b`, when there is one).
[[gnu::always_inline]] inline bool required_space(const FlatToken& a, const FlatToken& b,
                                                  const FlatToken* c) {
  switch (a.kind) {
    case FlatToken::Kind::Ident:
    case FlatToken::Kind::RawIdent:
      return is_word(b) || is_punct(b, '#') || is_punct(b, '\'');
    case FlatToken::Kind::Literal:
      if (is_word(b) || is_punct(b, '#') || is_punct(b, '\'')) return true;
      if (!is_punct(b, '.')) return false;
      if (ends_with_dot(a)) return true;
      // `1 .0`, `1 .(` or `1 .=`: glued, the lexer would read a float `1.`.
      // It does not when the character after the dot is another dot or starts
      // an identifier, which is what follows when the dot is glued to `c`
      // (a Joint dot always is; an Alone one only to an identifier).
      if (space_looks_past(a, b)) {
        bool joint = b.spacing == Spacing::Joint;
        bool safe = c != nullptr && (joint ? is_punct(*c, '.') : c->is_ident());
        return !safe;
      }
      return false;
    case FlatToken::Kind::Punct:
      if (a.spacing == Spacing::Alone && b.is_punct() && b.ch != '\'') return true;
      // `#"x"` and `##"x"#` are reserved string forms in edition 2024.
      return a.ch == '#' && b.is_literal() && b.text().starts_with('"');
    case FlatToken::Kind::Group:
      return false;
  }
  return false;
}

// The text printed so far. Appends check the room once and copy; a printed
// expansion appends a few times per token, millions of times.
class Output {
 public:
  Output() { grow(0); }  // never without a buffer: the copies need one

  bool empty() const { return cur_ == begin_; }
  std::size_t size() const { return static_cast<std::size_t>(cur_ - begin_); }
  char back() const { return cur_[-1]; }
  char operator[](std::size_t i) const { return begin_[i]; }
  std::string_view view() const { return {begin_, size()}; }

  void pop_back() { --cur_; }
  [[gnu::always_inline]] void push_back(char c) {
    room(1);
    *cur_++ = c;
  }
  [[gnu::always_inline]] void append(std::string_view text) {
    room(text.size());
    std::memcpy(cur_, text.data(), text.size());
    cur_ += text.size();
  }
  void append(std::size_t n, char c) {
    room(n);
    std::memset(cur_, c, n);
    cur_ += n;
  }
  // Keeps the last `n` characters only.
  void keep_last(std::size_t n) {
    std::memmove(begin_, cur_ - n, n);
    cur_ = begin_ + n;
  }
  void clear() { cur_ = begin_; }
  std::string take() {
    buf_.resize(size());
    std::string text = std::move(buf_);
    buf_.clear();
    begin_ = cur_ = end_ = nullptr;
    grow(0);
    return text;
  }

 private:
  [[gnu::always_inline]] void room(std::size_t n) {
    if (static_cast<std::size_t>(end_ - cur_) < n) [[unlikely]]
      grow(n);
  }
  void grow(std::size_t n) {
    const std::size_t used = size();
    buf_.resize(std::max(buf_.size() * 2, used + n + 256));
    begin_ = buf_.data();
    cur_ = begin_ + used;
    end_ = begin_ + buf_.size();
  }

  std::string buf_;  // its size is the room; [begin_, cur_) the characters printed
  char* begin_ = nullptr;
  char* cur_ = nullptr;
  char* end_ = nullptr;
};

// The keywords that keep their space before a parenthesis: `if (a)`, `in (x)`.
bool keeps_space_before_parenthesis(std::string_view w) {
  switch (w.size()) {
    case 2:
      return w == "if" || w == "in" || w == "as";
    case 3:
      return w == "let" || w == "for" || w == "mut";
    case 5:
      return w == "match" || w == "while";
    case 6:
      return w == "return";
    default:
      return false;
  }
}

class Printer {
 public:
  explicit Printer(bool pretty, const PrintSink* sink = nullptr) : pretty_(pretty), sink_(sink) {}

  std::string run(const FlatTokens& tokens) {
    stream(tokens.begin(), tokens.end(), /*brace_level=*/true, /*top=*/true);
    return finish();
  }

  // One piece of the top level of a stream that arrives in pieces (see
  // PiecewisePrinter). Every token is printed but for the last one when the
  // space before it depends on the token after it; what the layout still
  // looks back at is copied, so that the piece can go once this returns.
  void top_piece(const FlatToken* begin, const FlatToken* end) {
    for (const FlatToken* t = begin; t < end; t = t->next()) {
      if (pending_) step(top_, *pending_, t);
      pending_ = t;
    }
    if (pending_ && !(top_.prev && space_looks_past(*top_.prev, *pending_))) {
      step(top_, *pending_, nullptr);
      pending_ = nullptr;
    }
    keep(top_.before_prev, kept_[0]);
    keep(top_.prev, kept_[1]);
    keep(pending_, kept_[2]);
  }
  // The end of a stream printed in pieces.
  void top_finish() {
    if (pending_) step(top_, *pending_, nullptr);
    pending_ = nullptr;
    finish();
  }

  std::string finish() {
    if (pretty_ && !out_.empty() && out_.back() != '\n') out_.push_back('\n');
    if (sink_) {
      (*sink_)(out_.view());
      out_.clear();
    }
    return out_.take();
  }

 private:
  // Chunks handed to a sink; the last two bytes stay behind because the
  // layout decisions look back that far.
  static constexpr std::size_t kChunk = 1 << 16;

  void newline() {
    while (!out_.empty() && out_.back() == ' ') out_.pop_back();
    out_.push_back('\n');
    at_line_start_ = true;
    if (sink_ && out_.size() >= kChunk) {
      (*sink_)(out_.view().substr(0, out_.size() - 2));
      out_.keep_last(2);
    }
  }
  void blank_line() {
    newline();
    if (out_.size() < 2 || out_[out_.size() - 2] != '\n') out_.push_back('\n');
  }
  [[gnu::always_inline]] void space() {
    if (!at_line_start_ && !out_.empty() && out_.back() != ' ') out_.push_back(' ');
  }
  [[gnu::always_inline]] void write(std::string_view text) {
    indent_if_line_start();
    out_.append(text);
  }
  [[gnu::always_inline]] void write(char c) {
    indent_if_line_start();
    out_.push_back(c);
  }
  [[gnu::always_inline]] void indent_if_line_start() {
    if (at_line_start_) [[unlikely]] {
      out_.append(indent_ * 4, ' ');
      at_line_start_ = false;
    }
  }

  // Cosmetic spacing for the gap between `a` and `b`; `before_a` is the token
  // before `a` (to tell unary from binary operators).
  [[gnu::always_inline]] bool cosmetic_space(const FlatToken* before_a, const FlatToken& a,
                                             const FlatToken& b) {
    if (a.is_punct()) {
      if (a.spacing == Spacing::Joint) return false;
      switch (a.ch) {
        case '=':
          // The `=` of `..=` stays with its range bound.
          return !(before_a && is_punct(*before_a, '.') && before_a->is_joint());
        case '.':
        case '#':
        case '$':
        case '\'':
          return false;
        case ':':
          return !(before_a && is_punct(*before_a, ':') && before_a->is_joint());  // after `::`
        case '!':
          // `name!(...)` and `!x` stay tight; `macro_rules! name` gets a space.
          if (b.is_group()) return false;
          return before_a != nullptr && before_a->is_ident() && b.is_ident();
        case '&':
        case '*':
        case '-':
          // Binary after an operand or as the tail of `&&`; unary otherwise.
          return before_a != nullptr &&
                 (is_word(*before_a) || before_a->is_group() || before_a->is_joint());
        case '|':
          if (closure_open_) {
            closure_open_ = false;
            return false;  // `|x` of an opening closure bar
          }
          return true;
        case '<':
          return !generic_open_;
        case '>':
          return !(b.is_punct() && (b.ch == ':' || b.ch == ',' || b.ch == ';')) &&
                 !(b.is_group() && b.delimiter == Delimiter::Parenthesis);
        default:
          break;
      }
    }
    if (b.is_punct()) {
      switch (b.ch) {
        case ',':
        case ';':
        case '.':
        case '?':
        case ':':
          return false;
        case '!':
          return !a.is_ident() || b.spacing == Spacing::Joint;
        case '<':
          if (a.is_ident() && !a.text().empty() &&
              (std::isupper(static_cast<unsigned char>(a.text()[0])) || a.text() == "u8")) {
            generic_open_ = true;
            return false;
          }
          generic_open_ = false;
          return true;
        case '>':
          if (generic_open_ || b.spacing == Spacing::Alone) {
            bool was = generic_open_;
            generic_open_ = false;
            if (was) return false;
          }
          return true;
        case '|':
          if (closing_bar_pending_) {
            closing_bar_pending_ = false;
            return false;
          }
          return true;
        default:
          return true;
      }
    }
    if (b.is_group()) {
      if (b.delimiter == Delimiter::Parenthesis || b.delimiter == Delimiter::Bracket) {
        if (a.is_ident() && !a.raw()) {
          std::string_view w = a.text();
          return keeps_space_before_parenthesis(w);
        }
        return !a.is_group() && !a.is_ident();
      }
      return true;
    }
    return true;
  }

  // Short brace groups without statements print on one line: `{ 0 }`,
  // `{ A, B }`, `{ x.num_locals() }`. The walk stops once the budget is
  // spent, so it looks at a few dozen tokens however large the group.
  static bool fits_inline(const FlatToken* begin, const FlatToken* end) {
    std::size_t budget = 60;
    return fits_inline(begin, end, budget) && !has_fat_arrow(begin, end);
  }
  static bool fits_inline(const FlatToken* begin, const FlatToken* end, std::size_t& budget) {
    for (const FlatToken* t = begin; t < end; t = t->next()) {
      if (is_punct(*t, ';')) return false;
      if (t->is_group()) {
        if (t->delimiter == Delimiter::Brace) return false;
        if (!fits_inline(t + 1, t->next(), budget)) return false;
      }
      std::size_t len = t->is_ident() || t->is_literal() ? t->text().size() + 1 : 2;
      if (len >= budget) return false;
      budget -= len;
    }
    return true;
  }

  // Whether `t` stays on the line of `prev` although a line break is due:
  // `else`, closing punctuation, and a punct after a Joint one (`;/` is `;`
  // Joint then `/`), which must stay glued to it.
  static bool stays_on_line(const FlatToken& prev, const FlatToken& t) {
    if (t.is_ident()) return t.text() == "else";
    if (!t.is_punct()) return false;
    return t.ch == ',' || t.ch == ';' || t.ch == '.' || t.ch == ')' || t.ch == '=' || t.ch == '?' ||
           prev.is_joint();
  }

  [[gnu::always_inline]] void gap(const FlatToken* before_a, const FlatToken& a, const FlatToken& b,
                                  const FlatToken* c) {
    if (required_space(a, b, c)) {
      space();
      return;
    }
    if (!pretty_ && a.is_joint()) return;
    if (cosmetic_space(before_a, a, b)) space();
  }

  // Whether the content of a brace group reads as a list of match arms or
  // variants, where each `,` after a group starts a new line. It looks at
  // the group's own level only, stepping over nested groups.
  static bool has_fat_arrow(const FlatToken* begin, const FlatToken* end) {
    for (const FlatToken* t = begin; t < end; t = t->next()) {
      if (is_punct(*t, '=') && t->is_joint() && t + 1 < end && is_punct(t[1], '>')) return true;
    }
    return false;
  }

  // Where the printing of one stream stands: the two tokens before the next
  // and the line break they ask for.
  struct Level {
    bool brace_level;
    bool top;
    bool arms;  // a list of match arms or variants: each `,` ends a line
    const FlatToken* prev = nullptr;
    const FlatToken* before_prev = nullptr;
    bool line_break_pending = false;
    bool blank_pending = false;
  };

  void stream(const FlatToken* begin, const FlatToken* end, bool brace_level, bool top) {
    Level level{brace_level, top, brace_level && has_fat_arrow(begin, end)};
    for (const FlatToken* t = begin; t < end;) {
      const FlatToken* next = t->next();
      step(level, *t, next < end ? next : nullptr);
      t = next;
    }
  }

  // Prints `t`, which follows level.prev and is followed by `next`.
  [[gnu::always_inline]] void step(Level& level, const FlatToken& t, const FlatToken* next) {
    const FlatToken* prev = level.prev;
    if (prev) {
      if (pretty_ && level.line_break_pending && !stays_on_line(*prev, t)) {
        if (level.blank_pending) {
          blank_line();
        } else {
          newline();
        }
        // A required space is moot after a newline.
      } else {
        gap(level.before_prev, *prev, t, next);
      }
    }
    level.line_break_pending = false;
    level.blank_pending = false;
    if (is_punct(t, '|') && t.spacing == Spacing::Alone) {
      // An opening closure bar follows `(`, `,`, `=` or the start.
      bool operand_position =
          prev == nullptr ||
          (prev->is_punct() && (prev->ch == ',' || prev->ch == '=' || prev->ch == '('));
      if (operand_position && !closing_bar_pending_) {
        closure_open_ = true;
        closing_bar_pending_ = true;
      }
    }
    token(t);
    if (pretty_ && level.brace_level) {
      if (t.is_punct()) {
        // A comma inside `Result<(), E>` is a generic argument list, not a list of items.
        if (t.ch == ';' ||
            (t.ch == ',' && !generic_open_ && (level.arms || (prev && prev->is_group())))) {
          level.line_break_pending = true;
        }
      } else if (t.is_group()) {
        if (t.delimiter == Delimiter::Brace) {
          level.line_break_pending = true;
          level.blank_pending = level.top;
        } else if (t.delimiter == Delimiter::Bracket && prev &&
                   (is_punct(*prev, '#') || is_punct(*prev, '!'))) {
          level.line_break_pending = true;  // after an attribute
        }
      }
    }
    level.before_prev = prev;
    level.prev = &t;
  }

  [[gnu::always_inline]] void token(const FlatToken& t) {
    switch (t.kind) {
      case FlatToken::Kind::RawIdent:
        write("r#");
        write(t.text());
        return;
      case FlatToken::Kind::Ident:
      case FlatToken::Kind::Literal:
        write(t.text());
        return;
      case FlatToken::Kind::Punct:
        write(t.ch);
        return;
      case FlatToken::Kind::Group:
        group(t);
        return;
    }
  }

  // A group's opening token: what it holds follows it.
  void group(const FlatToken& g) {
    const FlatToken* begin = &g + 1;
    const FlatToken* end = g.next();
    bool saved_generic = generic_open_;
    bool saved_closure = closure_open_;
    bool saved_bar = closing_bar_pending_;
    generic_open_ = closure_open_ = closing_bar_pending_ = false;
    switch (g.delimiter) {
      case Delimiter::Parenthesis:
        write('(');
        stream(begin, end, false, false);
        write(')');
        break;
      case Delimiter::Bracket:
        write('[');
        stream(begin, end, false, false);
        write(']');
        break;
      case Delimiter::None:
        stream(begin, end, false, false);
        break;
      case Delimiter::Brace:
        if (begin == end) {
          write("{}");
          break;
        }
        if (!pretty_ || fits_inline(begin, end)) {
          write("{ ");
          stream(begin, end, !pretty_, false);
          space();
          write('}');
          break;
        }
        write('{');
        ++indent_;
        newline();
        stream(begin, end, true, false);
        --indent_;
        newline();
        write('}');
        break;
    }
    generic_open_ = saved_generic;
    closure_open_ = saved_closure;
    closing_bar_pending_ = saved_bar;
  }

  // A copy of a token that outlives the piece it came from. A group's copy
  // has lost what it holds, which the layout never looks back at.
  struct Kept {
    FlatToken token;
    std::string text;
  };
  // Points `t` at a copy in `slot`. Slots are filled in the order of the
  // tokens, so a token is never copied over before it is copied itself.
  static void keep(const FlatToken*& t, Kept& slot) {
    if (t == nullptr || t == &slot.token) return;
    FlatToken copy = *t;
    std::string text(t->text());
    slot.text = std::move(text);
    slot.token = copy;
    slot.token.data = slot.text.data();
    slot.token.extent = 1;
    t = &slot.token;
  }

  bool pretty_;
  const PrintSink* sink_;
  // The top level of a piecewise stream: never a list of arms, since its
  // pieces are items.
  Level top_{true, true, false};
  const FlatToken* pending_ = nullptr;  // a piecewise stream's token printed once the next is known
  Kept kept_[3];                        // what top_ and pending_ point at between pieces
  Output out_;
  int indent_ = 0;
  bool at_line_start_ = true;
  bool generic_open_ = false;
  bool closure_open_ = false;
  bool closing_bar_pending_ = false;
};

}  // namespace

// The printer and the buffer of flat tokens that serves piece after piece.
struct PiecewisePrinter::State {
  explicit State(PrintSink s) : sink(std::move(s)), printer(true, &sink) {}

  PrintSink sink;
  Printer printer;
  FlatTokens flat;
};

PiecewisePrinter::PiecewisePrinter(PrintSink sink)
    : state_(std::make_unique<State>(std::move(sink))) {}

PiecewisePrinter::~PiecewisePrinter() = default;

Result<void, LexError> PiecewisePrinter::print_text(std::string_view text) {
  State& st = *state_;
  Result<void, LexError> lexed = lex_flat(text, st.flat);
  if (lexed) st.printer.top_piece(st.flat.begin(), st.flat.end());
  st.flat.clear();
  return lexed;
}

void PiecewisePrinter::print(const TokenStream& piece) {
  State& st = *state_;
  flatten(piece, st.flat);
  st.printer.top_piece(st.flat.begin(), st.flat.end());
  st.flat.clear();
}

void PiecewisePrinter::finish() {
  state_->printer.top_finish();
}

namespace {

std::string print_flattened(const TokenStream& stream, bool pretty, const PrintSink* sink) {
  FlatTokens flat;
  flatten(stream, flat);
  return Printer(pretty, sink).run(flat);
}

}  // namespace

std::string print_pretty(const TokenStream& stream) {
  return print_flattened(stream, true, nullptr);
}

void print_pretty(const TokenStream& stream, const PrintSink& sink) {
  print_flattened(stream, true, &sink);
}

std::string print_compact(const TokenStream& stream) {
  return print_flattened(stream, false, nullptr);
}

}  // namespace hostgen
