#include "fix/json_text.h"

namespace hostgen::cli::fix {

std::size_t token_end(std::string_view text, std::size_t at) {
  if (at >= text.size()) return at;
  const char first = text[at];
  std::size_t i = at + 1;
  if (first == '"') {
    while (i < text.size() && text[i] != '"' && text[i] != '\n') {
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

std::string json_string(std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (char c : s) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(c);
    } else if (b < 0x20) {
      out += "\\u00";
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 15]);
    } else {
      out.push_back(c);
    }
  }
  out.push_back('"');
  return out;
}

std::size_t offset_of_line_column(std::string_view text, std::size_t line, std::size_t column) {
  std::size_t start = 0;
  for (std::size_t l = 1; l < line; ++l) {
    std::size_t newline = text.find('\n', start);
    if (newline == std::string_view::npos) return text.size();
    start = newline + 1;
  }
  std::size_t offset = start + (column > 0 ? column - 1 : 0);
  return offset < text.size() ? offset : text.size();
}

}  // namespace hostgen::cli::fix
