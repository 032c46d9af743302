/*
 * Compiles template text into a flat list of nodes and runs that list against a set of fills,
 * giving either token trees or spaced text. The constructor lexes the text, flattens the tokens
 * into nodes_, compares the hole names with the expected ones and last prepares stretches of
 * ready-made text. Both expand overloads walk nodes_ with an index that jumps back at the end of a
 * repetition; holes pick their fill by the index that hole_index gave their name. The tree form
 * keeps a stack of unfinished groups, while the text form writes brackets as it meets them.
 */
#include "tokens/template.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "base/result.h"
#include "tokens/lexer.h"

namespace hostgen {

// The alternatives are one tree, a stream held here, and a pointer to a stream held elsewhere. On
// the last use the first two are passed on as rvalues, so the fill must not be read again; the
// pointed-to stream is never given up.
void Fill::append_to(TokenStream& out, bool last_use) const {
  switch (v_.index()) {
    case 0:
      if (last_use) {
        out.push(std::move(std::get<0>(v_)));
      } else {
        out.push(std::get<0>(v_));
      }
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

// Writing text only reads the value, so the last-use flag has no effect here.
void Fill::append_to(SpacedText& out, bool) const {
  switch (v_.index()) {
    case 0:
      out.push(std::get<0>(v_));
      break;
    case 1:
      out.append(std::get<1>(v_));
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
void template_error_nested_repetition() {
  std::abort();
}
void template_error_repetition_without_star() {
  std::abort();
}
void template_error_too_many_holes() {
  std::abort();
}
void template_error_too_many_repetitions() {
  std::abort();
}
void template_error_fill_for_a_hole_the_text_lacks() {
  std::abort();
}
void template_error_hole_without_fill() {
  std::abort();
}
void template_error_hole_filled_twice() {
  std::abort();
}
void template_error_list_outside_repetition() {
  std::abort();
}
void template_error_repetition_without_list() {
  std::abort();
}

namespace {

bool is_punct(const TokenTree& t, char ch) {
  return t.is_punct() && t.punct().ch() == ch;
}

}  // namespace

CompiledTemplate::CompiledTemplate(std::string_view text, std::span<const std::string_view> names)
    : text_(text) {
  Result<TokenStream, LexError> r = lex(text);
  if (!r) throw Panic("template does not lex: " + r.error().message + " in `" + text_ + "`");
  std::vector<std::uint32_t> holes;
  top_.children = flatten(r.value(), holes, false);
  top_.first_hole = static_cast<std::uint32_t>(direct_holes_.size());
  top_.hole_count = static_cast<std::uint32_t>(holes.size());
  direct_holes_.insert(direct_holes_.end(), holes.begin(), holes.end());
  std::size_t depth = 0;
  // Finds the deepest nesting of groups: `a ( b [ c ] ) { d }` gives 2. The tree form of expand
  // sizes its stack of open groups from it.
  for (const Node& n : nodes_) {
    if (n.op == Node::Op::Open) depth_ = std::max(depth_, ++depth);
    if (n.op == Node::Op::Close) --depth;
  }
  // Compares order as well as content: names_ is in order of first appearance, and fills are
  // looked up by that index, so a different order would put fills into the wrong holes.
  if (!std::equal(names.begin(), names.end(), names_.begin(), names_.end())) {
    throw Panic("template holes differ from those checked at compile time: `" + text_ + "`");
  }
  find_text_runs();
}

void CompiledTemplate::write_node(SpacedText& out, const Node& n) {
  switch (n.op) {
    case Node::Op::Token:
      out.push(n.token);
      return;
    case Node::Op::Open:
      out.open(n.delimiter);
      return;
    case Node::Op::Close:
      out.close(n.delimiter);
      return;
    default:
      return;
  }
}

// A stretch that would not lex back (a template that is only ever built as
// trees may hold one) gets no run: written node by node, it fails where the
// fault is.
void CompiledTemplate::find_text_runs() {
  auto fixed = [](const Node& n) {
    return n.op == Node::Op::Token || n.op == Node::Op::Open || n.op == Node::Op::Close;
  };
  // A run may begin or end in the middle of a group, since SpacedText tracks only the last token
  // and not the nesting.
  for (std::size_t i = 0; i < nodes_.size();) {
    std::size_t end = i;
    while (end < nodes_.size() && fixed(nodes_[end])) ++end;
    // A single node would leave nothing to store, because the first node of a run is written live
    // in any case.
    if (end - i >= 2) {
      std::string text;
      SpacedText scratch(text);
      try {
        write_node(scratch, nodes_[i]);
        // The first token's text is left out because the space before it depends on what the
        // output ends with at that moment. For `a :: b` the stored text is ` :: b`, and expand
        // writes the `a` itself.
        const std::size_t first = text.size();
        for (std::size_t k = i + 1; k < end; ++k) write_node(scratch, nodes_[k]);
        // Set only after every node of the stretch has been written, so a throw leaves the node
        // without a run.
        nodes_[i].run = static_cast<std::uint32_t>(runs_.size());
        runs_.push_back(
            TextRun{static_cast<std::uint32_t>(end), text.substr(first), scratch.state()});
      } catch (const std::logic_error&) {
      }
    }
    // A node that is not fixed is stepped over; otherwise the scan goes on at the node that ended
    // the stretch.
    i = end == i ? i + 1 : end;
  }
}

// Gives a name its index on first sight and the same index on each later one. names_ and uses_
// grow together, so one index serves both.
std::uint32_t CompiledTemplate::hole_index(std::string_view name) {
  std::uint32_t index = 0;
  while (index < names_.size() && names_[index] != name) ++index;
  if (index == names_.size()) {
    names_.emplace_back(name);
    uses_.push_back(0);
  }
  return index;
}

// Appends the nodes for one stream and returns how many fixed trees it holds directly, a group
// counting as one. Holes directly in it go to `holes`, unless it lies in a repetition. `fn #name (
// #args )` gives Token, Hole 0, Open, Hole 1, Close, returns 2 and leaves 0 in `holes`; hole 1 is
// recorded for the group.
std::uint32_t CompiledTemplate::flatten(const TokenStream& s, std::vector<std::uint32_t>& holes,
                                        bool repeated) {
  // Depth is bounded by the template text, which is ours.
  auto unjoin_previous = [this] {
    // The punct before a `#` was lexed as Joint with it.
    if (!nodes_.empty() && nodes_.back().op == Node::Op::Token && nodes_.back().token.is_punct() &&
        nodes_.back().token.punct().spacing() == Spacing::Joint) {
      // Left Joint, a punct such as `:` would make SpacedText throw as soon as the fill began with
      // an identifier.
      Punct p = nodes_.back().token.punct();
      nodes_.back().token = Punct(p.ch(), Spacing::Alone, p.span());
    }
  };
  std::uint32_t children = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const TokenTree& t = s[i];
    // A `#` before a bracket group, as in `#[attr]`, or before a raw identifier is no hole and
    // stays an ordinary token.
    if (is_punct(t, '#') && i + 1 < s.size() && s[i + 1].is_ident() && !s[i + 1].ident().is_raw()) {
      std::uint32_t index = hole_index(s[i + 1].ident().text());
      unjoin_previous();
      Node n{Node::Op::Hole};
      n.hole = index;
      n.repeated = repeated;
      // Numbers the occurrences of a name from 0. With two occurrences uses_ ends at 2, and the
      // one with use 1 is recognised as the last when expanding.
      n.use = uses_[index]++;
      nodes_.push_back(std::move(n));
      if (!repeated) holes.push_back(index);
      ++i;
      continue;
    }
    if (is_punct(t, '#') && i + 1 < s.size() && s[i + 1].is_group() &&
        s[i + 1].group().delimiter() == Delimiter::Parenthesis) {
      // A repetition: `#( body ) sep? *`, as the compile-time check read it.
      unjoin_previous();
      // In `#( #x ) , *` this starts at the comma and moves on to the star; without a separator it
      // is at the star already. A `*` is therefore never read as a separator.
      std::size_t star = i + 2;
      char separator = 0;
      if (star < s.size() && s[star].is_punct() && !is_punct(s[star], '*')) {
        separator = s[star].punct().ch();
        ++star;
      }
      if (star >= s.size() || !is_punct(s[star], '*')) {
        throw Panic("template repetition without `*`: `" + text_ + "`");
      }
      // An index is kept rather than a reference, because flattening the body can reallocate
      // nodes_.
      const std::size_t begin_at = nodes_.size();
      Node begin{Node::Op::RepeatBegin};
      begin.separator = separator;
      nodes_.push_back(std::move(begin));
      std::vector<std::uint32_t> body_holes;
      const std::uint32_t body_children = flatten(s[i + 1].group().stream(), body_holes, true);
      // The holes a body uses are its own: gather them from its nodes.
      Node end{Node::Op::RepeatEnd};
      end.jump = static_cast<std::uint32_t>(begin_at);
      nodes_.push_back(std::move(end));
      Node& b = nodes_[begin_at];
      b.children = body_children;
      b.first_hole = static_cast<std::uint32_t>(direct_holes_.size());
      // Runs over the nodes between RepeatBegin and RepeatEnd, and so also finds holes inside
      // groups of the body. repetition_count needs them all to find the lists.
      for (std::size_t k = begin_at + 1; k + 1 < nodes_.size(); ++k) {
        if (nodes_[k].op == Node::Op::Hole) direct_holes_.push_back(nodes_[k].hole);
      }
      b.hole_count = static_cast<std::uint32_t>(direct_holes_.size()) - b.first_hole;
      b.jump = static_cast<std::uint32_t>(nodes_.size() - 1);
      // Leaves i on the star, and the loop's increment moves past it.
      i = star;
      continue;
    }
    ++children;
    if (t.is_group()) {
      std::size_t open_at = nodes_.size();
      Node open{Node::Op::Open};
      open.delimiter = t.group().delimiter();
      nodes_.push_back(std::move(open));
      std::vector<std::uint32_t> inner;
      std::uint32_t inner_children = flatten(t.group().stream(), inner, repeated);
      nodes_[open_at].children = inner_children;
      // Taken after the recursion, since inner groups append their own ranges to direct_holes_
      // first; this keeps each range contiguous. Inside a repetition `inner` stays empty, so such
      // a group records no holes.
      nodes_[open_at].first_hole = static_cast<std::uint32_t>(direct_holes_.size());
      nodes_[open_at].hole_count = static_cast<std::uint32_t>(inner.size());
      direct_holes_.insert(direct_holes_.end(), inner.begin(), inner.end());
      Node close{Node::Op::Close};
      close.delimiter = t.group().delimiter();
      nodes_.push_back(std::move(close));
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

// Serves only to reserve space. A fill without a single value, that is a list, counts as 1.
std::size_t CompiledTemplate::fill_size(const FillRef<TokenStream>* fills, std::uint32_t first,
                                        std::uint32_t count) const {
  std::size_t n = 0;
  for (std::uint32_t k = first; k < first + count; ++k) {
    const FillRef<TokenStream>& f = fills[direct_holes_[k]];
    n += f.value ? f.value->size() : 1;
  }
  return n;
}

// Lists alone decide the count; a single value is simply repeated with each item. Two lists of 3
// beside one value give 3, lists of 3 and 2 throw, and no list at all gives 0.
template <class Out>
std::size_t CompiledTemplate::repetition_count(const Node& begin, const FillRef<Out>* fills) const {
  std::size_t count = 0;
  bool seen = false;
  for (std::uint32_t k = begin.first_hole; k < begin.first_hole + begin.hole_count; ++k) {
    const FillRef<Out>& f = fills[direct_holes_[k]];
    if (!f.is_list) continue;
    if (seen && f.count != count) {
      throw Panic("template repetition over lists of different lengths (" + std::to_string(count) +
                  " and " + std::to_string(f.count) + "): `" + text_ + "`");
    }
    count = f.count;
    seen = true;
  }
  return count;
}

void CompiledTemplate::expand(TokenStream& out, const FillRef<TokenStream>* fills) const {
  // Groups under construction: the stream being filled and its delimiter;
  // on the machine stack unless the template nests unusually deep.
  struct Open {
    TokenStream stream;
    Delimiter delimiter = Delimiter::None;
  };
  constexpr std::size_t kInlineDepth = 16;
  Open inline_stack[kInlineDepth];
  std::unique_ptr<Open[]> heap_stack;
  Open* stack = inline_stack;
  // Slots are indexed by the current nesting, so depth_ of them are enough; a depth of 16 still
  // fits the inline array.
  if (depth_ > kInlineDepth) {
    heap_stack = std::make_unique<Open[]>(depth_);
    stack = heap_stack.get();
  }
  std::size_t open = 0;
  TokenStream* cur = &out;
  out.reserve(out.size() + top_.children + fill_size(fills, top_.first_hole, top_.hole_count));
  // There is one counter and no stack of them, so the walk relies on repetitions not being nested.
  std::size_t item = 0;   // of the repetition being expanded
  std::size_t items = 0;  // its number of items
  for (std::size_t pc = 0; pc < nodes_.size(); ++pc) {
    const Node& n = nodes_[pc];
    switch (n.op) {
      case Node::Op::Token:
        cur->push(n.token);
        break;
      case Node::Op::Hole: {
        const FillRef<TokenStream>& f = fills[n.hole];
        if (f.value) {
          // A fill may be moved out only at its final occurrence, and never inside a repetition,
          // where the same node runs again for the next item.
          f.value->append_to(*cur, !n.repeated && n.use + 1 == uses_[n.hole]);
        } else {
          f.append(f.list, item, *cur);
        }
        break;
      }
      case Node::Op::Open:
        stack[open].delimiter = n.delimiter;
        cur = &stack[open++].stream;
        cur->reserve(n.children + fill_size(fills, n.first_hole, n.hole_count));
        break;
      case Node::Op::Close: {
        // Steps back to the enclosing stream before pushing the finished group into it. The move
        // empties the slot for the next group at this depth.
        Open& done = stack[--open];
        cur = open == 0 ? &out : &stack[open - 1].stream;
        cur->push(Group(done.delimiter, std::move(done.stream)));
        break;
      }
      case Node::Op::RepeatBegin:
        items = repetition_count(n, fills);
        item = 0;
        if (items == 0) {
          // Lands on RepeatEnd, and the loop's increment then passes it, so neither the body nor a
          // separator is produced.
          pc = n.jump;
        } else {
          // An estimate of one tree per hole and one separator per item: `#( #x ),*` over 3 items
          // reserves 3 * (0 + 1 + 1) = 6.
          cur->reserve(cur->size() + items * (n.children + n.hole_count + 1));
        }
        break;
      case Node::Op::RepeatEnd: {
        // After the last item the walk falls through to the next node, so 3 items get 2
        // separators.
        if (++item == items) break;
        const Node& begin = nodes_[n.jump];
        if (begin.separator != 0) {
          // A punctuation character written right before the separator is
          // joint to it in source text.
          if (!cur->empty() && (*cur)[cur->size() - 1].is_punct()) {
            Punct& last = (*cur)[cur->size() - 1].punct();
            last = Punct(last.ch(), Spacing::Joint, last.span());
          }
          cur->push(Punct(begin.separator));
        }
        // Goes back to RepeatBegin itself; the loop's increment then enters the body, so the item
        // counter is not reset.
        pc = n.jump;
        break;
      }
    }
  }
}

// The same program written as text: a group is its brackets around what
// is written between them, so nothing is held but the position in the
// program.
void CompiledTemplate::expand(SpacedText& out, const FillRef<SpacedText>* fills) const {
  std::size_t item = 0;
  std::size_t items = 0;
  for (std::size_t pc = 0; pc < nodes_.size(); ++pc) {
    const Node& n = nodes_[pc];
    if (n.run != kNoRun) {
      const TextRun& run = runs_[n.run];
      // The first node goes through SpacedText's usual path, which settles the space or the Joint
      // check against the text before it. Only then does the stored rest fit on.
      write_node(out, n);
      out.append_written(run.text, run.after);
      // One short of the run's end, because the loop's increment still follows.
      pc = run.end - 1;
      continue;
    }
    switch (n.op) {
      case Node::Op::Token:
      case Node::Op::Open:
      case Node::Op::Close:
        write_node(out, n);
        break;
      case Node::Op::Hole: {
        const FillRef<SpacedText>& f = fills[n.hole];
        if (f.value) {
          f.value->append_to(out, false);
        } else {
          f.append(f.list, item, out);
        }
        break;
      }
      case Node::Op::RepeatBegin:
        items = repetition_count(n, fills);
        item = 0;
        if (items == 0) pc = n.jump;
        break;
      case Node::Op::RepeatEnd: {
        if (++item == items) break;
        const Node& begin = nodes_[n.jump];
        if (begin.separator != 0) {
          // Must come before the push, which would otherwise write a space between the item's last
          // punct and the separator.
          out.join_last_punct();
          out.push(Punct(begin.separator));
        }
        pc = n.jump;
        break;
      }
    }
  }
}

}  // namespace detail
}  // namespace hostgen
