// Description texts inside markdown, shown as the text they are whatever
// markdown renderer reads them.
#pragma once

#include <string>
#include <string_view>

namespace hostgen::cli {

// `text` as markdown inline text: characters that markdown or HTML would
// read as markup become character references (`&lt;`, `&#42;`, ...), line
// breaks and tabs become spaces, hidden characters their \u{XXXX} form.
// With `starts_line`, leading spaces are dropped and a first character that
// could open a block (list, heading, quote) is escaped too.
// "<b>*x*</b>" -> "&lt;b&gt;&#42;x&#42;&lt;/b&gt;".
std::string markdown_text(std::string_view text, bool starts_line = false);

// `text` as one code span, its delimiters longer than any run of backticks
// inside it; hidden characters in their \u{XXXX} form. "a`b" -> "``a`b``".
std::string markdown_code(std::string_view text);

}  // namespace hostgen::cli
