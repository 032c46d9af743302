/*
 * Escapes text for HTML element content and for attribute values. Both functions let
 * split_hidden() divide the text into ordinary runs and hidden characters; the runs share one
 * escaper, and the two differ in how they show a hidden character.
 */
#include "html_escape.h"

#include "text_escape.h"

namespace hostgen::cli::doc {
namespace {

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

}  // namespace

void append_html_text(std::string& out, std::string_view text, bool keep_line_breaks) {
  split_hidden(
      text, [&](std::string_view run) { append_escaped_run(out, run); },
      [&](char32_t c) {
        if (keep_line_breaks && (c == '\n' || c == '\t')) {
          // Kept raw, since the page's style preserves white space in docs.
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
