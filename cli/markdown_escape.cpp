#include "markdown_escape.h"

#include <algorithm>
#include <cstddef>

#include "text_escape.h"

namespace hostgen::cli {
namespace {

void append_reference(std::string& out, char c) {
  switch (c) {
    case '&':
      out += "&amp;";
      return;
    case '<':
      out += "&lt;";
      return;
    case '>':
      out += "&gt;";
      return;
    default:
      out += "&#" + std::to_string(static_cast<unsigned char>(c)) + ";";
  }
}

}  // namespace

std::string markdown_text(std::string_view text, bool starts_line) {
  std::string flat(text);
  for (char& c : flat) {
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  }
  // Line breaks are already spaces here, so leading ones are dropped too; text of spaces alone
  // gives an empty result.
  const std::size_t first = starts_line ? flat.find_first_not_of(' ') : 0;
  const std::string visible = shown(first == std::string::npos ? "" : flat.substr(first));
  std::string out;
  out.reserve(visible.size() + visible.size() / 8);
  for (std::size_t i = 0; i < visible.size(); ++i) {
    const char c = visible[i];
    static constexpr std::string_view kMarkup = "\\`*_[]<>&|~!#";
    static constexpr std::string_view kBlockStart = "+-=:0123456789";
    if (kMarkup.find(c) != std::string_view::npos ||
        (starts_line && i == 0 && kBlockStart.find(c) != std::string_view::npos)) {
      append_reference(out, c);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string markdown_code(std::string_view text) {
  const std::string visible = shown(text);
  // Markdown has no empty code span: two bare backticks would show as text.
  if (visible.empty()) return "<code></code>";
  std::size_t longest = 0, run = 0;
  for (char c : visible) {
    run = c == '`' ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  const std::string fence(longest + 1, '`');
  // A backtick at either end would merge with the fence, and renderers strip one space from each
  // side: "`a" becomes "`` `a ``".
  const bool pad = visible.front() == '`' || visible.back() == '`' || visible.front() == ' ' ||
                   visible.back() == ' ';
  return fence + (pad ? " " : "") + visible + (pad ? " " : "") + fence;
}

}  // namespace hostgen::cli
