// A description that does not load: the loader's one message, placed.
//
// The macros' message names the file and ends with the place ("error parsing
// file 'bad.json': expected `,` or `}` at line 2 column 18"); under the
// diagnostic's own "--> bad.json:2:18" that says everything twice, and after
// "error: " the word "error" twice. The command shows the reader's text at its
// span, and "cannot read 'P': ..." / "cannot parse 'P': ..." where there is
// no place to point at.
#include <algorithm>
#include <string>
#include <string_view>

#include "hostgen.h"
#include "lint/rules.h"

namespace hostgen::cli::lint {
namespace {

// "error reading file 'P': REASON" as "cannot read 'P': REASON" (and
// "cannot parse" for a text that does not map).
std::string reworded(const LoadFailure& failure) {
  const std::string& message = failure.error.message;
  for (std::string_view prefix : {"error reading file ", "error parsing file "}) {
    if (message.rfind(prefix, 0) == 0) {
      return (failure.kind == Failure::Read ? "cannot read " : "cannot parse ") +
             message.substr(prefix.size());
    }
  }
  return message;
}

}  // namespace

Diagnostic load_error(const std::string& file, const LoadFailure& failure, const LineIndex& lines) {
  Diagnostic d;
  d.level = Level::Error;
  d.code = failure.kind == Failure::Read ? "read" : "parse";
  if (failure.json) {
    d.message = std::string(failure.json->text());
    const std::string_view text = lines.text();
    const std::size_t at = std::min(failure.json->offset(), text.size());
    // One character.
    std::size_t end = std::min(at + 1, text.size());
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    d.primary = Label{Span{file, at, end}, ""};
  } else {
    d.message = reworded(failure);
  }
  return d;
}

}  // namespace hostgen::cli::lint
