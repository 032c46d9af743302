// What an editor's cursor is on in a description that may be half typed:
// found by reading the text up to the cursor only, so that whatever
// follows it (or is broken after it) does not matter.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace hostgen::cli::lsp {

struct CursorContext {
  // The record whose object the cursor is in: "Root", "Module",
  // "Function", "Arg", or "" (elsewhere).
  std::string_view record;
  enum class Role { None, Key, Value } role = Role::None;
  // For Role::Value: the member's key.
  std::string key;
  // The keys the object has before the cursor.
  std::vector<std::string> keys_before;
  // The cursor is inside a string (a key or a value) that starts at
  // `string_begin` (its opening quote).
  bool in_string = false;
  std::size_t string_begin = 0;
};

// The context at byte `offset` of `text`.
//   cursor_context(R"({"modules": [{"functions": [{"args": [{"type": "U3)", 44)
//     -> record "Arg", role Value, key "type", in a string
CursorContext cursor_context(std::string_view text, std::size_t offset);

}  // namespace hostgen::cli::lsp
