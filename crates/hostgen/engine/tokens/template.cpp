#include "tokens/template.h"

#include <cstdlib>

#include "base/result.h"
#include "tokens/lexer.h"

namespace hostgen {

void Fill::append_to(TokenStream& out, bool last_use) const {
  switch (v_.index()) {
    case 0:
      out.push(std::get<0>(v_));
      break;
    case 1:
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

std::size_t Fill::size() const {
  switch (v_.index()) {
    case 0:
      return 1;
    case 1:
      return std::get<1>(v_).size();
    default:
      return std::get<2>(v_)->size();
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
  std::vector<std::uint32_t> holes;
  top_.children = flatten(*r.tokens, holes);
  top_.first_hole = static_cast<std::uint32_t>(direct_holes_.size());
  top_.hole_count = static_cast<std::uint32_t>(holes.size());
  direct_holes_.insert(direct_holes_.end(), holes.begin(), holes.end());
}

std::uint32_t CompiledTemplate::flatten(const TokenStream& s, std::vector<std::uint32_t>& holes) {
  // Depth is bounded by the template text, which is ours.
  std::uint32_t children = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const TokenTree& t = s[i];
    if (t.is_punct() && t.punct().ch() == '#' && i + 1 < s.size() && s[i + 1].is_ident() &&
        !s[i + 1].ident().is_raw()) {
      std::string_view name = s[i + 1].ident().text();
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
        Punct p = nodes_.back().token.punct();
        nodes_.back().token = Punct(p.ch(), Spacing::Alone, p.span());
      }
      Node n{Node::Op::Hole};
      n.hole = index;
      n.use = uses_[index]++;
      nodes_.push_back(std::move(n));
      holes.push_back(index);
      ++i;
      continue;
    }
    ++children;
    if (t.is_group()) {
      std::size_t open_at = nodes_.size();
      Node open{Node::Op::Open};
      open.delimiter = t.group().delimiter();
      nodes_.push_back(std::move(open));
      std::vector<std::uint32_t> inner;
      std::uint32_t inner_children = flatten(t.group().stream(), inner);
      nodes_[open_at].children = inner_children;
      nodes_[open_at].first_hole = static_cast<std::uint32_t>(direct_holes_.size());
      nodes_[open_at].hole_count = static_cast<std::uint32_t>(inner.size());
      direct_holes_.insert(direct_holes_.end(), inner.begin(), inner.end());
      nodes_.push_back(Node{Node::Op::Close});
      continue;
    }
    Node n{Node::Op::Token};
    if (t.is_ident()) {
      n.token = Ident::unchecked(pool_.pin(t.ident().text()), t.ident().is_raw(), t.span());
    } else if (t.is_literal()) {
      n.token = Literal::from_source(pool_.pin(t.literal().text()), t.span());
    } else {
      n.token = t;
    }
    nodes_.push_back(std::move(n));
  }
  return children;
}

std::size_t CompiledTemplate::fill_size(const Fill* const* fills, std::uint32_t first,
                                        std::uint32_t count) const {
  std::size_t n = 0;
  for (std::uint32_t k = first; k < first + count; ++k) n += fills[direct_holes_[k]]->size();
  return n;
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
    fills[k] = &h.fill;
  }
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
  out.reserve(out.size() + top_.children + fill_size(fills, top_.first_hole, top_.hole_count));
  for (const Node& n : nodes_) {
    switch (n.op) {
      case Node::Op::Token:
        cur->push(n.token);
        break;
      case Node::Op::Hole:
        fills[n.hole]->append_to(*cur, n.use + 1 == uses_[n.hole]);
        break;
      case Node::Op::Open:
        stack.push_back(Open{TokenStream(), n.delimiter});
        cur = &stack.back().stream;
        cur->reserve(n.children + fill_size(fills, n.first_hole, n.hole_count));
        break;
      case Node::Op::Close: {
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
