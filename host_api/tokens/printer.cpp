#include "tokens/printer.h"

#include <deque>
#include <memory>
#include <string_view>
#include <utility>

namespace hostgen {
namespace {

// The printer decides between "no space", "space" and "new line" for every
// gap between two tokens. Required spaces keep the lexer from gluing tokens
// together (two words, an Alone punct before a punct, `1.` before a group);
// everything else is cosmetic and aims at code that reads as written by hand.

bool is_word(const TokenTree& t) {
  return t.is_ident() || t.is_literal();
}
bool is_punct(const TokenTree& t, char c) {
  return t.is_punct() && t.punct().ch() == c;
}

bool is_unsuffixed_decimal(const TokenTree& t) {
  if (!t.is_literal()) return false;
  const std::string& s = t.literal().text();
  if (s.empty()) return false;
  for (char c : s) {
    if (!((c >= '0' && c <= '9') || c == '_')) return false;
  }
  return true;
}

bool ends_with_dot(const TokenTree& t) {
  return t.is_literal() && !t.literal().text().empty() && t.literal().text().back() == '.';
}

// True when a space is needed between `a` and `b` so that the text lexes
// back to the same two tokens (`c` follows `b`, when there is one).
bool required_space(const TokenTree& a, const TokenTree& b, const TokenTree* c) {
  if (is_word(a) && is_word(b)) return true;
  if (a.is_punct() && a.punct().spacing() == Spacing::Alone && b.is_punct() &&
      b.punct().ch() != '\'') {
    return true;
  }
  if (ends_with_dot(a) && (is_word(b) || is_punct(b, '.'))) return true;
  if (is_word(a) && (is_punct(b, '#') || is_punct(b, '\''))) return true;
  // `#"x"` and `##"x"#` are reserved string forms in edition 2024.
  if (is_punct(a, '#') && b.is_literal() && b.literal().text().starts_with('"')) return true;
  // `1 .0`, `1 .(` or `1 .=`: glued, the lexer would read a float `1.`.
  // It does not when the character after the dot is another dot or starts
  // an identifier, which is what follows when the dot is glued to `c`
  // (a Joint dot always is; an Alone one only to an identifier).
  if (is_unsuffixed_decimal(a) && is_punct(b, '.')) {
    bool joint = b.punct().spacing() == Spacing::Joint;
    bool safe = c != nullptr && (joint ? is_punct(*c, '.') : c->is_ident());
    if (!safe) return true;
  }
  return false;
}

class Printer {
 public:
  explicit Printer(bool pretty, const PrintSink* sink = nullptr) : pretty_(pretty), sink_(sink) {}

  std::string run(const TokenStream& s) {
    stream(s, /*brace_level=*/true, /*top=*/true);
    return finish();
  }

  // The top level of a stream that arrives in pieces; see PiecewisePrinter.
  // The oldest top-level token the layout still looks back at, if any.
  const TokenTree* oldest_looked_at() const {
    return top_.before_prev != nullptr ? top_.before_prev : top_.prev;
  }
  void top_step(const TokenTree& t, const TokenTree* next) { step(top_, t, next); }

  std::string finish() {
    if (pretty_ && !out_.empty() && out_.back() != '\n') out_.push_back('\n');
    if (sink_) {
      (*sink_)(out_);
      out_.clear();
    }
    return std::move(out_);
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
      (*sink_)(std::string_view(out_).substr(0, out_.size() - 2));
      out_.erase(0, out_.size() - 2);
    }
  }
  void blank_line() {
    newline();
    if (out_.size() < 2 || out_[out_.size() - 2] != '\n') out_.push_back('\n');
  }
  void space() {
    if (!at_line_start_ && !out_.empty() && out_.back() != ' ') out_.push_back(' ');
  }
  void write(std::string_view text) {
    if (at_line_start_) {
      out_.append(indent_ * 4, ' ');
      at_line_start_ = false;
    }
    out_.append(text);
  }

  // Cosmetic spacing for the gap between `a` and `b`; `before_a` is the token
  // before `a` (to tell unary from binary operators).
  bool cosmetic_space(const TokenTree* before_a, const TokenTree& a, const TokenTree& b) {
    if (a.is_punct()) {
      char ca = a.punct().ch();
      if (a.punct().spacing() == Spacing::Joint) {
        return false;
      }
      switch (ca) {
        case '=':
          // The `=` of `..=` stays with its range bound.
          if (before_a && is_punct(*before_a, '.') &&
              before_a->punct().spacing() == Spacing::Joint) {
            return false;
          }
          return true;
        case '.':
        case '#':
        case '$':
        case '\'':
          return false;
        case ':':
          if (before_a && is_punct(*before_a, ':') &&
              before_a->punct().spacing() == Spacing::Joint) {
            return false;  // after `::`
          }
          return true;
        case '!':
          // `name!(...)` and `!x` stay tight; `macro_rules! name` gets a space.
          if (b.is_group()) return false;
          return before_a != nullptr && before_a->is_ident() && b.is_ident();
        case '&':
        case '*':
        case '-':
          // Binary after an operand or as the tail of `&&`; unary otherwise.
          return before_a != nullptr &&
                 (is_word(*before_a) || before_a->is_group() ||
                  (before_a->is_punct() && before_a->punct().spacing() == Spacing::Joint));
        case '|':
          if (closure_open_) {
            closure_open_ = false;
            return false;  // `|x` of an opening closure bar
          }
          return true;
        case '<':
          return !generic_open_;
        case '>':
          return !(b.is_punct() &&
                   (b.punct().ch() == ':' || b.punct().ch() == ',' || b.punct().ch() == ';')) &&
                 !(b.is_group() && b.group().delimiter() == Delimiter::Parenthesis);
        default:
          break;
      }
    }
    if (b.is_punct()) {
      char cb = b.punct().ch();
      switch (cb) {
        case ',':
        case ';':
        case '.':
        case '?':
          return false;
        case ':':
          return false;
        case '!':
          return !a.is_ident() || b.punct().spacing() == Spacing::Joint;
        case '<':
          if (a.is_ident() && !a.ident().text().empty() &&
              (std::isupper(static_cast<unsigned char>(a.ident().text()[0])) ||
               std::string_view(a.ident().text()) == "u8")) {
            generic_open_ = true;
            return false;
          }
          generic_open_ = false;
          return true;
        case '>':
          if (generic_open_ || b.punct().spacing() == Spacing::Alone) {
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
      Delimiter d = b.group().delimiter();
      if (d == Delimiter::Parenthesis || d == Delimiter::Bracket) {
        if (a.is_ident() && !a.ident().is_raw()) {
          std::string_view w = a.ident().text();
          // Keywords before a parenthesis keep their space: `if (a)`, `in (x)`.
          return w == "if" || w == "in" || w == "match" || w == "while" || w == "return" ||
                 w == "let" || w == "for" || w == "mut" || w == "as";
        }
        return !a.is_group() && !a.is_ident();
      }
      return true;
    }
    return true;
  }

  // Short brace groups without statements print on one line: `{ 0 }`,
  // `{ A, B }`, `{ x.num_locals() }`.
  static bool fits_inline(const TokenStream& s) {
    std::size_t budget = 60;
    return fits_inline(s, budget) && !has_fat_arrow(s);
  }
  static bool fits_inline(const TokenStream& s, std::size_t& budget) {
    for (const auto& t : s) {
      if (is_punct(t, ';')) return false;
      if (t.is_group()) {
        if (t.group().delimiter() == Delimiter::Brace) return false;
        if (!fits_inline(t.group().stream(), budget)) return false;
      }
      std::size_t len = t.is_ident()     ? t.ident().text().size() + 1
                        : t.is_literal() ? t.literal().text().size() + 1
                                         : 2;
      if (len >= budget) return false;
      budget -= len;
    }
    return true;
  }

  void gap(const TokenTree* before_a, const TokenTree& a, const TokenTree& b, const TokenTree* c) {
    if (required_space(a, b, c)) {
      space();
      return;
    }
    if (!pretty_) {
      if (a.is_punct() && a.punct().spacing() == Spacing::Joint) return;
      if (cosmetic_space(before_a, a, b)) space();
      return;
    }
    if (cosmetic_space(before_a, a, b)) space();
  }

  // Whether the content of a brace group reads as a list of match arms or
  // variants, where each `,` after a group starts a new line.
  static bool has_fat_arrow(const TokenStream& s) {
    for (std::size_t i = 0; i + 1 < s.size(); ++i) {
      if (is_punct(s[i], '=') && s[i].punct().spacing() == Spacing::Joint &&
          is_punct(s[i + 1], '>'))
        return true;
    }
    return false;
  }

  // Where the printing of one stream stands: the two tokens before the next
  // and the line break they ask for.
  struct Level {
    bool brace_level;
    bool top;
    bool arms;  // a list of match arms or variants: each `,` ends a line
    const TokenTree* prev = nullptr;
    const TokenTree* before_prev = nullptr;
    bool line_break_pending = false;
    bool blank_pending = false;
  };

  void stream(const TokenStream& s, bool brace_level, bool top) {
    Level level{brace_level, top, brace_level && has_fat_arrow(s)};
    for (std::size_t i = 0; i < s.size(); ++i) {
      step(level, s[i], i + 1 < s.size() ? &s[i + 1] : nullptr);
    }
  }

  // Prints `t`, which follows level.prev and is followed by `next`.
  void step(Level& level, const TokenTree& t, const TokenTree* next) {
    const TokenTree* prev = level.prev;
    if (prev) {
      bool glue_else = t.is_ident() && std::string_view(t.ident().text()) == "else";
      bool glue_punct = t.is_punct() &&
                        (t.punct().ch() == ',' || t.punct().ch() == ';' || t.punct().ch() == '.' ||
                         t.punct().ch() == ')' || t.punct().ch() == '=' || t.punct().ch() == '?');
      // A Joint punct must stay glued to the punct after it (`;/` is `;`
      // Joint then `/`): no line break there.
      bool glue_joint =
          prev->is_punct() && prev->punct().spacing() == Spacing::Joint && t.is_punct();
      if (pretty_ && level.line_break_pending && !glue_else && !glue_punct && !glue_joint) {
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
    if (t.is_punct() && (t.punct().ch() == '|') && t.punct().spacing() == Spacing::Alone) {
      // An opening closure bar follows `(`, `,`, `=` or the start.
      bool operand_position =
          prev == nullptr ||
          (prev->is_punct() &&
           (prev->punct().ch() == ',' || prev->punct().ch() == '=' || prev->punct().ch() == '('));
      if (operand_position && !closing_bar_pending_) {
        closure_open_ = true;
        closing_bar_pending_ = true;
      }
    }
    tree(t);
    if (pretty_ && level.brace_level) {
      if (is_punct(t, ';')) level.line_break_pending = true;
      if (t.is_group() && t.group().delimiter() == Delimiter::Brace) {
        level.line_break_pending = true;
        level.blank_pending = level.top;
      }
      if (t.is_group() && t.group().delimiter() == Delimiter::Bracket && prev &&
          (is_punct(*prev, '#') || is_punct(*prev, '!'))) {
        level.line_break_pending = true;  // after an attribute
      }
      // A comma inside `Result<(), E>` is a generic argument list, not a list of items.
      if (is_punct(t, ',') && !generic_open_ && (level.arms || (prev && prev->is_group()))) {
        level.line_break_pending = true;
      }
    }
    level.before_prev = prev;
    level.prev = &t;
  }

  void tree(const TokenTree& t) {
    switch (t.kind()) {
      case TokenKind::Ident:
        if (t.ident().is_raw()) write("r#");
        write(t.ident().text());
        return;
      case TokenKind::Punct: {
        char c = t.punct().ch();
        write(std::string_view(&c, 1));
        return;
      }
      case TokenKind::Literal:
        write(t.literal().text());
        return;
      case TokenKind::Group:
        group(t.group());
        return;
    }
  }

  void group(const Group& g) {
    bool saved_generic = generic_open_;
    bool saved_closure = closure_open_;
    bool saved_bar = closing_bar_pending_;
    generic_open_ = closure_open_ = closing_bar_pending_ = false;
    switch (g.delimiter()) {
      case Delimiter::Parenthesis:
        write("(");
        stream(g.stream(), false, false);
        write(")");
        break;
      case Delimiter::Bracket:
        write("[");
        stream(g.stream(), false, false);
        write("]");
        break;
      case Delimiter::None:
        stream(g.stream(), false, false);
        break;
      case Delimiter::Brace:
        if (g.stream().empty()) {
          write("{}");
          break;
        }
        if (!pretty_ || fits_inline(g.stream())) {
          write("{ ");
          stream(g.stream(), !pretty_, false);
          space();
          write("}");
          break;
        }
        write("{");
        ++indent_;
        newline();
        stream(g.stream(), true, false);
        --indent_;
        newline();
        write("}");
        break;
    }
    generic_open_ = saved_generic;
    closure_open_ = saved_closure;
    closing_bar_pending_ = saved_bar;
  }

  bool pretty_;
  const PrintSink* sink_;
  // The top level of a piecewise stream: never a list of arms, since its
  // pieces are items.
  Level top_{true, true, false};
  std::string out_;
  int indent_ = 0;
  bool at_line_start_ = true;
  bool generic_open_ = false;
  bool closure_open_ = false;
  bool closing_bar_pending_ = false;
};

}  // namespace

// The printer and the pieces whose tokens it may still look at.
struct PiecewisePrinter::State {
  explicit State(PrintSink s) : sink(std::move(s)), printer(true, &sink) {}
  PrintSink sink;
  Printer printer;
  std::deque<TokenStream> pieces;
  const TokenTree* pending = nullptr;  // printed once the token after it is known
};

PiecewisePrinter::PiecewisePrinter(PrintSink sink)
    : state_(std::make_unique<State>(std::move(sink))) {}

PiecewisePrinter::~PiecewisePrinter() = default;

void PiecewisePrinter::print(TokenStream&& piece) {
  if (piece.empty()) return;
  State& st = *state_;
  st.pieces.push_back(std::move(piece));
  for (const TokenTree& t : st.pieces.back()) {
    if (st.pending) st.printer.top_step(*st.pending, &t);
    st.pending = &t;
  }
  // Pieces before the one holding the oldest token still looked at go.
  const TokenTree* oldest = st.printer.oldest_looked_at();
  if (oldest == nullptr) oldest = st.pending;
  auto holds = [](const TokenStream& s, const TokenTree* t) {
    return !s.empty() && t >= s.begin() && t < s.end();
  };
  while (st.pieces.size() > 1 && !holds(st.pieces.front(), oldest)) st.pieces.pop_front();
}

void PiecewisePrinter::finish() {
  State& st = *state_;
  if (st.pending) st.printer.top_step(*st.pending, nullptr);
  st.pending = nullptr;
  st.printer.finish();
  st.pieces.clear();
}

std::string print_pretty(const TokenStream& stream) {
  return Printer(true).run(stream);
}

void print_pretty(const TokenStream& stream, const PrintSink& sink) {
  Printer(true, &sink).run(stream);
}

std::string print_compact(const TokenStream& stream) {
  return Printer(false).run(stream);
}

}  // namespace hostgen
