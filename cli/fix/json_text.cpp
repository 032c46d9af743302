/*
 * Finds where a token ends by letting its first byte decide which bytes may follow, without
 * checking that the token is valid.
 */
#include "fix/json_text.h"

namespace hostgen::cli::fix {

std::size_t token_end(std::string_view text, std::size_t at) {
  if (at >= text.size()) return at;
  const char first = text[at];
  std::size_t i = at + 1;
  if (first == '"') {
    while (i < text.size() && text[i] != '"' && text[i] != '\n') {
      // A backslash takes the next byte along, so an escaped quote does not end the string; as the
      // text's last byte it counts alone, keeping `i` within the text.
      i += text[i] == '\\' && i + 1 < text.size() ? 2 : 1;
    }
    return i < text.size() && text[i] == '"' ? i + 1 : i;
  }
  auto part_of_number = [](char c) {
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
  };
  auto letter = [](char c) { return c >= 'a' && c <= 'z'; };
  if (part_of_number(first)) {
    while (i < text.size() && part_of_number(text[i])) ++i;
  } else if (letter(first)) {
    while (i < text.size() && letter(text[i])) ++i;
  }
  return i;
}

}  // namespace hostgen::cli::fix
