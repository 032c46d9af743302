// Description texts inside the reference page: always data, never markup.
#pragma once

#include <string>
#include <string_view>

namespace hostgen::cli::doc {

// Appends `text` as HTML element content: & < > " ' as character references,
// and every hidden character (control or bidirectional formatting, see
// is_hidden_character) as a visible marker
// <span class="hidden-char" title="U+202E">U+202E</span>, so that it neither
// vanishes nor reorders the text around it. Newlines and tabs are kept when
// `keep_line_breaks` (the page shows docs with white-space: pre-wrap).
void append_html_text(std::string& out, std::string_view text, bool keep_line_breaks = false);

// Appends `text` for a double-quoted attribute value (or RCDATA such as
// <title>): & < > " ' and hidden characters as character references.
void append_html_attribute(std::string& out, std::string_view text);

}  // namespace hostgen::cli::doc
