/*
 * Turns description texts into forms that are fit for output. shown routes the pieces split_hidden
 * finds into one string, escaping the hidden ones, while append_json_string decodes character by
 * character and escapes only what JSON requires.
 */
#include "text_escape.h"

#include "tokens/literal.h"

namespace hostgen::cli {

bool is_hidden_character(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0xAD || c == 0x061C ||
         (c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E) ||
         (c >= 0x2060 && c <= 0x2069) || c == 0xFEFF;
}

void append_unicode_escape(std::string& out, char32_t c) {
  // Without the qualifier the call would find this same function and recurse forever.
  hostgen::append_unicode_escape(out, static_cast<std::uint32_t>(c));
}

std::string shown(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  split_hidden(
      text, [&](std::string_view part) { out.append(part); },
      [&](char32_t c) { append_unicode_escape(out, c); });
  return out;
}

void append_json_string(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t start = i;
    std::int32_t cp = decode_utf8(s, i);
    if (cp < 0) {
      out += "\\ufffd";  // not UTF-8: the JSON stays valid
      // Exactly one byte is consumed, wherever the failed decode left `i`, so each bad byte gives
      // one replacement.
      i = start + 1;
      continue;
    }
    switch (cp) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (cp < 0x20) {
          out += "\\u00";
          out.push_back(kHex[cp >> 4]);
          out.push_back(kHex[cp & 15]);
        } else {
          out.append(s.substr(start, i - start));
        }
    }
  }
  out.push_back('"');
}

}  // namespace hostgen::cli
