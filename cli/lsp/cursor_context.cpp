/*
 * Walks the text once from its start to the cursor, keeping a stack of the objects and arrays
 * still open, and reads the answer off the top entry when the text runs out. Strings are consumed
 * whole, so brackets and commas inside them never touch the stack. An object's record is settled
 * when it opens, from the array just below it and the object below that. Nothing is validated:
 * half-typed text is the normal input, and colons, numbers and literals are passed over.
 */
#include "lsp/cursor_context.h"

#include <algorithm>

namespace hostgen::cli::lsp {
namespace {

// One open container on the way to the cursor.
struct Open {
  bool object;
  std::string_view record;  // of an object
  std::string owner;        // of an array: the key it is the value of
  std::string key;          // an object's current member key
  bool expect_key = true;   // an object: a key comes next (else a value)
  std::vector<std::string> keys;
};

// The record of an object opened inside `parent` (nullptr at the top).
std::string_view record_in(const std::vector<Open>& stack) {
  // Only an object directly in an array that is itself a member of a known record gets a name.
  // With Root, then an array owned by "modules" on the stack, a new object is a "Module"; one that
  // is directly a member's value gets "".
  if (stack.empty()) return "Root";
  const Open& parent = stack.back();
  if (parent.object || stack.size() < 2) return "";
  const Open& holder = stack[stack.size() - 2];
  if (!holder.object) return "";
  if (holder.record == "Root" && parent.owner == "modules") return "Module";
  if (holder.record == "Module" && parent.owner == "functions") return "Function";
  if (holder.record == "Function" && parent.owner == "args") return "Arg";
  return "";
}

}  // namespace

CursorContext cursor_context(std::string_view text, std::size_t offset) {
  // An offset past the end is clamped, so it means the end of the text.
  text = text.substr(0, std::min(offset, text.size()));
  std::vector<Open> stack;
  CursorContext out;
  std::string last_string;
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '"') {
      const std::size_t begin = i++;
      std::string value;
      while (i < text.size() && text[i] != '"') {
        // The character after a backslash is taken as it is, so an escaped quote does not end the
        // string.
        if (text[i] == '\\' && i + 1 < text.size()) ++i;
        value.push_back(text[i++]);
      }
      // The text ran out before the closing quote, so the cursor is inside this string. A key cut
      // off here is not recorded, and expect_key stays true, which keeps the role Key while it is
      // being typed.
      if (i >= text.size()) {
        out.in_string = true;
        out.string_begin = begin;
        break;
      }
      ++i;
      if (!stack.empty() && stack.back().object && stack.back().expect_key) {
        stack.back().key = value;
        stack.back().keys.push_back(std::move(value));
        stack.back().expect_key = false;
      }
      // The index is already past the closing quote, so the increment at the loop's end must be
      // skipped.
      continue;
    }
    switch (c) {
      case '{': {
        Open o{true, record_in(stack), {}, {}, true, {}};
        stack.push_back(std::move(o));
        break;
      }
      case '[': {
        std::string owner;
        if (!stack.empty() && stack.back().object) owner = stack.back().key;
        stack.push_back(Open{false, {}, std::move(owner), {}, false, {}});
        break;
      }
      case '}':
      case ']':
        if (!stack.empty()) stack.pop_back();
        break;
      case ',':
        if (!stack.empty() && stack.back().object) stack.back().expect_key = true;
        break;
      default:
        break;
    }
    ++i;
  }
  if (stack.empty() || !stack.back().object) return out;
  Open& top = stack.back();
  out.record = top.record;
  out.keys_before = top.keys;
  // True after '{' or ',' until a key string closes. The role is therefore Value from the key's
  // closing quote on, even before the colon is typed.
  if (top.expect_key) {
    out.role = CursorContext::Role::Key;
  } else {
    out.role = CursorContext::Role::Value;
    out.key = top.key;
  }
  return out;
}

}  // namespace hostgen::cli::lsp
