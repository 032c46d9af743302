// Characters that a reader of the description, or of the code generated
// from it, cannot see: bidirectional controls (which can make text display
// in another order than it is stored) and invisible or blank characters.
#include "hidden_characters.h"
#include "lint/rules.h"
#include "tokens/utf8.h"

namespace hostgen::cli::lint {
namespace {

// The characters the rule reports: those of the hidden-character table
// that are no control (controls in names are refused as identifiers, and
// docs may hold line breaks and tabs).
const HiddenCharacter* flagged(char32_t c) {
  const HiddenCharacter* h = hidden_character(c);
  return h != nullptr && h->kind != HiddenKind::Control ? h : nullptr;
}

// Reports the first flagged character of a text, with how many follow.
void check_text(const Input& in, const std::string& what, const std::string& text,
                const SourcePosition& at, bool quote, Diagnostics& out) {
  if (!at.known()) return;
  const HiddenCharacter* first = nullptr;
  char32_t first_char = 0;
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size();) {
    std::int32_t c = decode_utf8(text, i);
    if (c < 0) {
      ++i;
      continue;
    }
    if (const HiddenCharacter* f = flagged(static_cast<char32_t>(c))) {
      if (count++ == 0) {
        first = f;
        first_char = static_cast<char32_t>(c);
      }
    }
  }
  if (first == nullptr) return;
  std::string message =
      what + (quote ? " " + quoted(text) + " contains" : " contain") + " " +
      code_point_name(first_char) + " " + first->name + ", " +
      (first->kind == HiddenKind::Bidirectional ? "a bidirectional control character"
                                                : "an invisible character");
  if (count > 1) message += " (and " + std::to_string(count - 1) + " more such characters)";
  out.push_back(diagnostic_at(in, rule("invisible-character"), std::move(message), at));
}

}  // namespace

void check_invisible_characters(const Input& in, Diagnostics& out) {
  for (const Module& m : in.root.modules) {
    check_text(in, "module name", m.name, m.name_at, true, out);
    check_text(in, "module export", m.export_, m.export_at, true, out);
    for (const Function& f : m.functions) {
      check_text(in, "function export", f.export_, f.export_at, true, out);
      check_text(in, "function name", f.name, f.name_at, true, out);
      for (const Arg& a : f.args) {
        check_text(in, "argument name", a.name, a.name_at, true, out);
        check_text(in, "argument type", a.type, a.type_at, true, out);
      }
      check_text(in, "return type", f.return_, f.return_at, true, out);
      // Docs are optional, and the message names their function instead of quoting the whole text.
      if (f.docs)
        check_text(in, "the docs of function " + quoted(f.name), *f.docs, f.docs_at, false, out);
    }
  }
}

}  // namespace hostgen::cli::lint
