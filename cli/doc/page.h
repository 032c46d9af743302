// The reference page of a description, as one self-contained HTML document
// or as markdown.
#pragma once

#include <string>

#include "hostgen.h"

namespace hostgen::cli::doc {

// One HTML document that needs nothing else: its style and its script are
// inline, and its content security policy allows exactly those two (by
// hash) and no other source, so the page fetches nothing. It holds the
// counts, a search box, the index by module, the value types with how many
// functions use each, and one article per function (anchor = its export
// pair) with name, signature, protocol range and docs. The script only
// filters the articles by their data-search attribute (export pair, name,
// argument and return types); every text of the description is escaped.
std::string render_html(const Root& root, const std::string& file);

// The same reference as markdown: counts, index, value types, one section
// per module and one per function (with an HTML anchor named like the
// page's).
std::string render_markdown(const Root& root, const std::string& file);

}  // namespace hostgen::cli::doc
