// Compile-time structural check of template texts (included by template.h).
#pragma once

#include <string_view>

namespace hostgen::detail {

consteval bool template_ident_start(char c) {
  return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Checks balanced delimiters, terminated literals and comments, and that
// every `#` starts an attribute (`#[`, `#!`) or names a hole (`#name`).
// A failure calls one of the non-constexpr template_error_* functions, which
// turns the constant evaluation, and so the build, into an error.
consteval bool check_template(std::string_view t) {
  char stack[128]{};
  std::size_t depth = 0;
  std::size_t i = 0;
  while (i < t.size()) {
    char c = t[i];
    if (c == '/' && i + 1 < t.size() && t[i + 1] == '/') {
      while (i < t.size() && t[i] != '\n') ++i;
      continue;
    }
    if (c == '/' && i + 1 < t.size() && t[i + 1] == '*') {
      std::size_t end = t.find("*/", i + 2);
      if (end == std::string_view::npos) template_error_unterminated_literal();
      i = end + 2;
      continue;
    }
    if (c == '"' || (c == 'b' && i + 1 < t.size() && t[i + 1] == '"')) {
      i += (c == 'b') ? 2 : 1;
      while (i < t.size() && t[i] != '"') i += (t[i] == '\\') ? 2 : 1;
      if (i >= t.size()) template_error_unterminated_literal();
      ++i;
      continue;
    }
    if (c == 'r' && i + 1 < t.size() &&
        (t[i + 1] == '"' ||
         (t[i + 1] == '#' && i + 2 < t.size() && (t[i + 2] == '#' || t[i + 2] == '"')))) {
      std::size_t j = i + 1;
      std::size_t hashes = 0;
      while (j < t.size() && t[j] == '#') ++hashes, ++j;
      if (j >= t.size() || t[j] != '"') template_error_unterminated_literal();
      ++j;
      bool closed = false;
      while (j < t.size() && !closed) {
        if (t[j] == '"') {
          std::size_t k = 0;
          while (k < hashes && j + 1 + k < t.size() && t[j + 1 + k] == '#') ++k;
          if (k == hashes) {
            closed = true;
            j += 1 + hashes;
            break;
          }
        }
        ++j;
      }
      if (!closed) template_error_unterminated_literal();
      i = j;
      continue;
    }
    if (c == '\'') {
      // A char literal closes within a few characters; otherwise a lifetime.
      if (i + 2 < t.size() && t[i + 1] == '\\') {
        std::size_t end = t.find('\'', i + 2);
        if (end == std::string_view::npos) template_error_unterminated_literal();
        i = end + 1;
        continue;
      }
      if (i + 2 < t.size() && t[i + 2] == '\'') {
        i += 3;
        continue;
      }
      ++i;
      continue;
    }
    if (template_ident_start(c) || (c >= '0' && c <= '9')) {
      while (i < t.size() && (template_ident_start(t[i]) || (t[i] >= '0' && t[i] <= '9'))) ++i;
      continue;
    }
    if (c == '#') {
      if (i + 1 >= t.size() ||
          !(t[i + 1] == '[' || t[i + 1] == '!' || template_ident_start(t[i + 1]))) {
        template_error_hash_without_name();
      }
      ++i;
      continue;
    }
    if (c == '(' || c == '[' || c == '{') {
      if (depth == sizeof stack) template_error_unbalanced_delimiter();
      stack[depth++] = c;
    } else if (c == ')' || c == ']' || c == '}') {
      char open = c == ')' ? '(' : c == ']' ? '[' : '{';
      if (depth == 0 || stack[depth - 1] != open) template_error_unbalanced_delimiter();
      --depth;
    } else if (static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\t' && c != '\r') {
      template_error_invalid_character();
    }
    ++i;
  }
  if (depth != 0) template_error_unbalanced_delimiter();
  return true;
}

}  // namespace hostgen::detail
