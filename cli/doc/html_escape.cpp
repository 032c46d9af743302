/*
 * Escapes description texts for the reference page: split_hidden cuts a text into ordinary runs
 * and hidden characters, and two callbacks append the escaped form of either to the caller's
 * string in order.
 */
#include "html_escape.h"

#include "text_escape.h"

namespace hostgen::cli::doc {
namespace {

// Works byte by byte: the escaped characters are ASCII, so the bytes of a multi-byte UTF-8
// character pass through unchanged.
void append_escaped_run(std::string& out, std::string_view run) {
  for (char c : run) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out.push_back(c);
    }
  }
}

std::string code_point_name(char32_t c) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string s = "U+";
  bool started = false;
  // Six hex digits from the top; the first two are dropped while zero, the last four stay: 0xA
  // gives U+000A, 0x1F600 gives U+1F600.
  for (int shift = 20; shift >= 0; shift -= 4) {
    const unsigned digit = (c >> shift) & 15;
    if (digit != 0 || started || shift < 16) {
      s.push_back(kHex[digit]);
      started = true;
    }
  }
  return s;
}

}  // namespace

void append_html_text(std::string& out, std::string_view text, bool keep_line_breaks) {
  split_hidden(
      text, [&](std::string_view run) { append_escaped_run(out, run); },
      [&](char32_t c) {
        if (keep_line_breaks && (c == '\n' || c == '\t')) {
          out.push_back(static_cast<char>(c));
          return;
        }
        const std::string name = code_point_name(c);
        out += "<span class=\"hidden-char\" title=\"" + name + "\">" + name + "</span>";
      });
}

void append_html_attribute(std::string& out, std::string_view text) {
  split_hidden(
      text, [&](std::string_view run) { append_escaped_run(out, run); },
      [&](char32_t c) { out += "&#x" + code_point_name(c).substr(2) + ";"; });
}

}  // namespace hostgen::cli::doc
