// Compile-time checks of template texts and of the fills a call gives them
// (included by template.h). A failure calls one of the non-constexpr
// template_error_* functions declared in template.h, which turns the
// constant evaluation, and so the build, into an error naming the fault.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace hostgen::detail {

consteval bool template_ident_start(char c) {
  return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
consteval bool template_ident_char(char c) {
  return template_ident_start(c) || (c >= '0' && c <= '9');
}
// The characters that may separate the items of a repetition.
consteval bool template_separator(char c) {
  return std::string_view("=<>!~+-/%^&|@.,;:?").find(c) != std::string_view::npos;
}

inline constexpr int kOutsideRepetition = -1;

// The holes of a text in order of first use, with where each is used:
// outside every repetition, and in which repetitions (by index in text order).
inline constexpr std::size_t kMaxHoles = 48;
inline constexpr int kMaxRepetitions = 64;
struct HoleTable {
  std::array<std::string_view, kMaxHoles> names{};
  std::array<bool, kMaxHoles> outside{};
  std::array<std::uint64_t, kMaxHoles> in_repetitions{};
  std::size_t count = 0;
  int repetitions = 0;

  consteval void add(std::string_view name, int repetition) {
    std::size_t k = 0;
    while (k < count && names[k] != name) ++k;
    if (k == count) {
      if (count == kMaxHoles) template_error_too_many_holes();
      names[count++] = name;
    }
    if (repetition == kOutsideRepetition) {
      outside[k] = true;
    } else {
      in_repetitions[k] |= std::uint64_t{1} << repetition;
    }
  }
};

// Checks balanced delimiters, terminated literals and comments, and that
// every `#` starts an attribute (`#[`, `#!`), names a hole (`#name`) or
// opens a repetition (`#( ... )*` or `#( ... ),*` with one punctuation
// character as separator; repetitions do not nest). Gives the holes.
consteval HoleTable scan_template(std::string_view t) {
  HoleTable holes;
  char stack[128]{};
  std::size_t depth = 0;
  int repetition = kOutsideRepetition;  // the one being read
  std::size_t repetition_depth = 0;     // the depth its parenthesis opens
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
    if (template_ident_char(c)) {
      while (i < t.size() && template_ident_char(t[i])) ++i;
      continue;
    }
    if (c == '#') {
      if (i + 1 < t.size() && template_ident_start(t[i + 1])) {
        std::size_t end = i + 1;
        while (end < t.size() && template_ident_char(t[end])) ++end;
        holes.add(t.substr(i + 1, end - i - 1), repetition);
        i = end;
        continue;
      }
      if (i + 1 < t.size() && t[i + 1] == '(') {
        if (repetition != kOutsideRepetition) template_error_nested_repetition();
        if (holes.repetitions == kMaxRepetitions) template_error_too_many_repetitions();
        repetition = holes.repetitions++;
        repetition_depth = depth;
      } else if (i + 1 >= t.size() || !(t[i + 1] == '[' || t[i + 1] == '!')) {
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
      if (repetition != kOutsideRepetition && depth == repetition_depth) {
        // The repetition's end: an optional separator, then `*`.
        std::size_t j = i + 1;
        auto skip_space = [&] {
          while (j < t.size() && (t[j] == ' ' || t[j] == '\n' || t[j] == '\t' || t[j] == '\r')) ++j;
        };
        skip_space();
        if (j < t.size() && t[j] != '*' && template_separator(t[j])) {
          ++j;
          skip_space();
        }
        if (j >= t.size() || t[j] != '*') template_error_repetition_without_star();
        repetition = kOutsideRepetition;
        i = j + 1;
        continue;
      }
    } else if (static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\t' && c != '\r') {
      template_error_invalid_character();
    }
    ++i;
  }
  if (depth != 0) template_error_unbalanced_delimiter();
  return holes;
}

consteval bool check_template(std::string_view t) {
  scan_template(t);
  return true;
}

// What a call gives one hole: its name and whether it is a list (for a
// repetition) or a single value.
struct FillName {
  std::string_view name;
  bool list;
};

// Checks the fills of one call against the text's holes: every hole filled
// exactly once, no fill for a hole the text lacks, lists only inside
// repetitions and every repetition driven by at least one list.
// Gives, for each hole in table order, the index of its fill.
template <std::size_t N>
consteval std::array<std::size_t, kMaxHoles> order_fills(const HoleTable& holes,
                                                         const std::array<FillName, N>& fills) {
  std::array<std::size_t, kMaxHoles> order{};
  std::array<bool, kMaxHoles> filled{};
  for (std::size_t f = 0; f < N; ++f) {
    std::size_t k = 0;
    while (k < holes.count && holes.names[k] != fills[f].name) ++k;
    if (k == holes.count) template_error_fill_for_a_hole_the_text_lacks();
    if (filled[k]) template_error_hole_filled_twice();
    if (fills[f].list && holes.outside[k]) template_error_list_outside_repetition();
    filled[k] = true;
    order[k] = f;
  }
  for (std::size_t k = 0; k < holes.count; ++k) {
    if (!filled[k]) template_error_hole_without_fill();
  }
  for (int r = 0; r < holes.repetitions; ++r) {
    bool driven = false;
    for (std::size_t k = 0; k < holes.count; ++k) {
      if (((holes.in_repetitions[k] >> r) & 1) != 0 && fills[order[k]].list) driven = true;
    }
    if (!driven) template_error_repetition_without_list();
  }
  return order;
}

}  // namespace hostgen::detail
