/*
 * Compiles template text into a flat list of nodes and replays that list into an output stream
 * with the holes filled. The constructor lexes the text once and flatten records tokens, holes and
 * group boundaries in order. expand first matches the given values to the holes, then rebuilds the
 * nesting with a stack. The per-hole use counts gathered by flatten tell expand when a value is
 * needed for the last time, so that an owned stream can be moved instead of copied.
 */
#include "tokens/template.h"

#include <cstdlib>

#include "error.h"
#include "tokens/lexer.h"

namespace hostgen {

void Fill::append_to(TokenStream& out, bool last_use) const {
  switch (v_.index()) {
    case 0:
      out.push(std::get<0>(v_));
      break;
    case 1:
      // A hole may occur several times, so an owned stream must stay intact until its last use.
      // Moving from it in a const method works because v_ is mutable.
      if (last_use) {
        out.append(std::move(std::get<1>(v_)));
      } else {
        out.append(std::get<1>(v_));
      }
      break;
    case 2:
      out.append(*std::get<2>(v_));
      break;
  }
}

namespace detail {

// Only reachable from constant evaluation, where reaching them is the error.
void template_error_unbalanced_delimiter() {
  std::abort();
}
void template_error_unterminated_literal() {
  std::abort();
}
void template_error_hash_without_name() {
  std::abort();
}
void template_error_invalid_character() {
  std::abort();
}

CompiledTemplate::CompiledTemplate(std::string_view text) : text_(text) {
  LexResult r = lex(text);
  if (!r.tokens) {
    throw Panic("template does not lex: " + r.error.message + " in `" + text_ + "`");
  }
  flatten(*r.tokens);
}

void CompiledTemplate::flatten(const TokenStream& s) {
  // Depth is bounded by the template text, which is ours.
  for (std::size_t i = 0; i < s.size(); ++i) {
    const TokenTree& t = s[i];
    // `#[` and `#!` fall through as plain tokens because a group or a punct follows the `#`; a raw
    // identifier after it does not make a hole either.
    if (t.is_punct() && t.punct().ch() == '#' && i + 1 < s.size() && s[i + 1].is_ident() &&
        !s[i + 1].ident().is_raw()) {
      std::string_view name = s[i + 1].ident().text();
      // Repeated names share one index. For `#a #b #a` the holes get indices 0, 1, 0 and the use
      // counts end as 2 and 1.
      std::uint32_t index = 0;
      while (index < names_.size() && names_[index] != name) ++index;
      if (index == names_.size()) {
        names_.emplace_back(name);
        uses_.push_back(0);
      }
      // The punct before a hole was lexed as Joint with the `#`.
      if (!nodes_.empty() && nodes_.back().op == Node::Op::Token &&
          nodes_.back().token.is_punct() &&
          nodes_.back().token.punct().spacing() == Spacing::Joint) {
        // The `#` disappears on expansion and the value may not start with punctuation, so Joint
        // would no longer hold.
        Punct p = nodes_.back().token.punct();
        nodes_.back().token = Punct(p.ch(), Spacing::Alone, p.span());
      }
      Node n{Node::Op::Hole};
      n.hole = index;
      n.use = uses_[index]++;
      nodes_.push_back(std::move(n));
      // Skips the name; the loop's own increment then moves past it.
      ++i;
      continue;
    }
    if (t.is_group()) {
      Node open{Node::Op::Open};
      open.delimiter = t.group().delimiter();
      // Counts trees in the template, where `#name` is two, so it is a size hint for reserve and
      // not the final count.
      open.children = static_cast<std::uint32_t>(t.group().stream().size());
      nodes_.push_back(std::move(open));
      flatten(t.group().stream());
      nodes_.push_back(Node{Node::Op::Close});
      continue;
    }
    Node n{Node::Op::Token};
    if (t.is_ident()) {
      // Pinned text lets expand copy this node without touching a reference count.
      n.token = Ident::unchecked(pool_.pin(t.ident().text()), t.ident().is_raw(), t.span());
    } else if (t.is_literal()) {
      n.token = Literal::from_source(pool_.pin(t.literal().text()), t.span());
    } else {
      n.token = t;
    }
    nodes_.push_back(std::move(n));
  }
}

void CompiledTemplate::expand(TokenStream& out, std::initializer_list<Hole> holes) const {
  // Match the given values to the template's holes.
  constexpr std::size_t kInline = 32;
  const Fill* inline_fills[kInline] = {};
  std::vector<const Fill*> heap_fills;
  const Fill** fills = inline_fills;
  if (names_.size() > kInline) {
    heap_fills.assign(names_.size(), nullptr);
    fills = heap_fills.data();
  }
  for (const Hole& h : holes) {
    std::size_t k = 0;
    while (k < names_.size() && names_[k] != h.name) ++k;
    if (k == names_.size()) {
      throw Panic("template has no hole `#" + std::string(h.name) + "`: `" + text_ + "`");
    }
    // Points into the caller's list, which outlives this call. If a name is given twice, the later
    // value wins.
    fills[k] = &h.fill;
  }
  // Runs before anything is written, so a missing value leaves `out` unchanged.
  for (std::size_t k = 0; k < names_.size(); ++k) {
    if (fills[k] == nullptr) {
      throw Panic("template hole `#" + names_[k] + "` has no value: `" + text_ + "`");
    }
  }

  // Groups under construction: the stream being filled and its delimiter.
  struct Open {
    TokenStream stream;
    Delimiter delimiter;
  };
  std::vector<Open> stack;
  stack.reserve(8);
  TokenStream* cur = &out;
  for (const Node& n : nodes_) {
    switch (n.op) {
      case Node::Op::Token:
        cur->push(n.token);
        break;
      case Node::Op::Hole:
        // With two uses, use 0 copies the value and use 1 may consume it.
        fills[n.hole]->append_to(*cur, n.use + 1 == uses_[n.hole]);
        break;
      case Node::Op::Open:
        stack.push_back(Open{TokenStream(), n.delimiter});
        // Taken afresh after each push, since growing the stack can move its elements and leave
        // the old pointer dangling.
        cur = &stack.back().stream;
        cur->reserve(n.children);
        break;
      case Node::Op::Close: {
        // Moved out before the pop destroys it; the finished group then goes into its parent, or
        // into `out` at the outermost level.
        Open done = std::move(stack.back());
        stack.pop_back();
        cur = stack.empty() ? &out : &stack.back().stream;
        cur->push(Group(done.delimiter, std::move(done.stream)));
        break;
      }
    }
  }
}

}  // namespace detail
}  // namespace hostgen
