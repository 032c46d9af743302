/*
 * Turns a template's text into a flat list of nodes once, then plays that list into a RustWriter
 * for each expansion. The constructor lexes the text, flattens the token tree, compares the holes
 * with the compile-time table and last gathers stretches of fixed tokens into ready text.
 * Expansion walks the nodes with an index: it copies the ready text, calls the fills at holes and
 * jumps back at the end of a repetition until its lists are used up.
 */
#include "tokens/template.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "base/result.h"
#include "tokens/lexer.h"

namespace hostgen {

// The cases follow the order of the variant's alternatives. Nothing is moved out, because a single
// value inside a repetition is written once per item.
void Fill::append_to(RustWriter& out) const {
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
  flatten(r.value());
  // Order counts as well as the names: emit arranges the fills by the compile-time table and
  // expand picks them by the index given here, so a different order would put values into the
  // wrong holes.
  if (!std::equal(names.begin(), names.end(), names_.begin(), names_.end())) {
    throw Panic("template holes differ from those checked at compile time: `" + text_ + "`");
  }
  find_text_runs();
}

void CompiledTemplate::write_node(RustWriter& out, const Node& n) {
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

// A stretch that would not lex back gets no run: written node by node, it
// fails where the fault is, with the writer's message.
void CompiledTemplate::find_text_runs() {
  auto fixed = [](const Node& n) {
    return n.op == Node::Op::Token || n.op == Node::Op::Open || n.op == Node::Op::Close;
  };
  for (std::size_t i = 0; i < nodes_.size();) {
    std::size_t end = i;
    while (end < nodes_.size() && fixed(nodes_[end])) ++end;
    // A lone node gains nothing from a run, since the first node of a run is written through the
    // writer anyway.
    if (end - i >= 2) {
      std::string text;
      RustWriter scratch(text);
      try {
        write_node(scratch, nodes_[i]);
        // What goes before the first node depends on the token ahead of it at expansion, so only
        // the text after it is kept. For the nodes `(`, `)`, `{` the scratch text is `(  ) { `,
        // first is 2 and the run holds ` ) { `.
        const std::size_t first = text.size();
        for (std::size_t k = i + 1; k < end; ++k) write_node(scratch, nodes_[k]);
        // Set only after the whole stretch has been written, so a stretch that throws on the way
        // keeps kNoRun.
        nodes_[i].run = static_cast<std::uint32_t>(runs_.size());
        runs_.push_back(
            TextRun{static_cast<std::uint32_t>(end), text.substr(first), scratch.state()});
      } catch (const std::logic_error&) {
      }
    }
    i = end == i ? i + 1 : end;
  }
}

// A new name takes the next free index, which numbers the holes by first use, as HoleTable::add
// does.
std::uint32_t CompiledTemplate::hole_index(std::string_view name) {
  std::uint32_t index = 0;
  while (index < names_.size() && names_[index] != name) ++index;
  if (index == names_.size()) {
    names_.emplace_back(name);
  }
  return index;
}

void CompiledTemplate::flatten(const TokenStream& s) {
  // Depth is bounded by the template text, which is ours.
  auto unjoin_previous = [this] {
    // The punct before a `#` was lexed as Joint with it.
    if (!nodes_.empty() && nodes_.back().op == Node::Op::Token && nodes_.back().token.is_punct() &&
        nodes_.back().token.punct().spacing() == Spacing::Joint) {
      // In `&#name` the `&` touches the `#` and is lexed as Joint, but the `#` is never written.
      // Left Joint, the `&` would make the writer throw when the hole gives an identifier.
      Punct p = nodes_.back().token.punct();
      nodes_.back().token = Punct(p.ch(), Spacing::Alone, p.span());
    }
  };
  for (std::size_t i = 0; i < s.size(); ++i) {
    const TokenTree& t = s[i];
    if (is_punct(t, '#') && i + 1 < s.size() && s[i + 1].is_ident() && !s[i + 1].ident().is_raw()) {
      std::uint32_t index = hole_index(s[i + 1].ident().text());
      unjoin_previous();
      Node n{Node::Op::Hole};
      n.hole = index;
      nodes_.push_back(std::move(n));
      ++i;
      continue;
    }
    if (is_punct(t, '#') && i + 1 < s.size() && s[i + 1].is_group() &&
        s[i + 1].group().delimiter() == Delimiter::Parenthesis) {
      // A repetition: `#( body ) sep? *`, as the compile-time check read it.
      unjoin_previous();
      // In `#(#arg),*` with `#` at i, the group is at i + 1, the separator at i + 2 and the `*` at
      // i + 3. Without a separator the `*` is at i + 2.
      std::size_t star = i + 2;
      char separator = 0;
      if (star < s.size() && s[star].is_punct() && !is_punct(s[star], '*')) {
        separator = s[star].punct().ch();
        ++star;
      }
      if (star >= s.size() || !is_punct(s[star], '*')) {
        throw Panic("template repetition without `*`: `" + text_ + "`");
      }
      // Kept as an index because flattening the body grows nodes_ and may move its elements; the
      // reference b is taken only after the last push_back.
      const std::size_t begin_at = nodes_.size();
      Node begin{Node::Op::RepeatBegin};
      begin.separator = separator;
      nodes_.push_back(std::move(begin));
      flatten(s[i + 1].group().stream());
      // The holes a body uses are its own: gather them from its nodes.
      Node end{Node::Op::RepeatEnd};
      end.jump = static_cast<std::uint32_t>(begin_at);
      nodes_.push_back(std::move(end));
      Node& b = nodes_[begin_at];
      b.first_hole = static_cast<std::uint32_t>(direct_holes_.size());
      // Groups in the body are already flattened, so this also finds holes inside brackets. A hole
      // used twice is listed twice, which does not change the count.
      for (std::size_t k = begin_at + 1; k + 1 < nodes_.size(); ++k) {
        if (nodes_[k].op == Node::Op::Hole) direct_holes_.push_back(nodes_[k].hole);
      }
      b.hole_count = static_cast<std::uint32_t>(direct_holes_.size()) - b.first_hole;
      // The two ends point at each other: `#(#arg)*` alone gives nodes 0 to 2, with jump 2 at the
      // start and jump 0 at the end.
      b.jump = static_cast<std::uint32_t>(nodes_.size() - 1);
      i = star;
      continue;
    }
    if (t.is_group()) {
      Node open{Node::Op::Open};
      open.delimiter = t.group().delimiter();
      nodes_.push_back(std::move(open));
      flatten(t.group().stream());
      Node close{Node::Op::Close};
      close.delimiter = t.group().delimiter();
      nodes_.push_back(std::move(close));
      continue;
    }
    Node n{Node::Op::Token};
    if (t.is_ident()) {
      // The node's text lives in pool_, which is declared before nodes_ and so is destroyed after
      // them.
      n.token = Ident::unchecked(pool_.pin(t.ident().text()), t.ident().is_raw(), t.span());
    } else if (t.is_literal()) {
      n.token = Literal::from_source(pool_.pin(t.literal().text()), t.span());
    } else {
      n.token = t;
    }
    nodes_.push_back(std::move(n));
  }
}

std::size_t CompiledTemplate::repetition_count(const Node& begin, const FillRef* fills) const {
  std::size_t count = 0;
  // Tells the first list from an earlier empty one, so that lists of 0 and 3 items are refused
  // like lists of 2 and 3.
  bool seen = false;
  for (std::uint32_t k = begin.first_hole; k < begin.first_hole + begin.hole_count; ++k) {
    const FillRef& f = fills[direct_holes_[k]];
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

// A group is its brackets around what is written between them, so nothing
// is held but the position in the program.
void CompiledTemplate::expand(RustWriter& out, const FillRef* fills) const {
  // One counter pair is enough because repetitions do not nest.
  std::size_t item = 0;
  std::size_t items = 0;
  for (std::size_t pc = 0; pc < nodes_.size(); ++pc) {
    const Node& n = nodes_[pc];
    if (n.run != kNoRun) {
      const TextRun& run = runs_[n.run];
      write_node(out, n);
      out.append_written(run.text, run.after);
      // The loop's own increment then lands on run.end, the first node after the stretch.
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
        const FillRef& f = fills[n.hole];
        if (f.value) {
          f.value->append_to(out);
        } else {
          // Reached for lists and for values made late; the latter ignore the item number.
          f.append(f.list, item, out);
        }
        break;
      }
      case Node::Op::RepeatBegin:
        items = repetition_count(n, fills);
        item = 0;
        // Jumping to the RepeatEnd lets the increment step past it. Were it run with no items, its
        // test would compare 1 with 0 and enter the body.
        if (items == 0) pc = n.jump;
        break;
      case Node::Op::RepeatEnd: {
        // With three items the separator is written after the first and second, and the third ends
        // the repetition.
        if (++item == items) break;
        const Node& begin = nodes_[n.jump];
        if (begin.separator != 0) {
          // An item may end in a punct, which then touches the separator and so has to be Joint.
          out.join_last_punct();
          out.push(Punct(begin.separator));
        }
        // The increment moves on to the first node of the body, so RepeatBegin is not run again
        // and item keeps its value.
        pc = n.jump;
        break;
      }
    }
  }
}

}  // namespace detail
}  // namespace hostgen
