/*
 * Builds a quoted JSON string in one pass over the text, escaping what JSON requires and copying
 * other valid characters as their own bytes.
 */
#include "text_escape.h"

#include <cstdint>

#include "tokens/utf8.h"

namespace hostgen::cli {

void append_json_string(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t start = i;
    std::int32_t cp = decode_utf8(s, i);
    if (cp < 0) {
      out += "\\ufffd";  // not UTF-8: the JSON stays valid
      // Resuming one byte after the failed start keeps any valid text that follows it.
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
