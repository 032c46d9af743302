/*
 * Reloads the description after a panic and searches its identifier uses for the first text that
 * yields the same message, then appends that text's place. If the description cannot be loaded or
 * no text matches, the message comes back as it was.
 */
#include "panic_place.h"

#include <vector>

#include "description.h"
#include "identifier_uses.h"
#include "tokens/ident.h"

namespace hostgen {

std::string placed_panic(MacroId id, const PathLiteral& literal, std::string_view message) {
  std::string out(message);
  try {
    LoadedDescription loaded = load_env_file(literal, LoadOptions{.keep_text = true});
    if (!loaded.root || !loaded.text) return out;
    const Root& root = loaded.root.value();
    std::vector<IdentUse> uses;
    identifier_uses(id, root, uses);
    for (const IdentUse& use : uses) {
      if (!use.at->known()) continue;
      const std::string formed = use.formed();
      // Comparing the whole message skips other invalid identifiers; when several uses give the
      // same message, the first in the list is named.
      if (is_valid_ident(formed) || invalid_ident_message(formed) != message) continue;
      const json::Position at = loaded.text->char_column_position(use.at->offset);
      out += " (";
      out += use.what;
      if (use.function != nullptr && use.what != "function name") {
        out += " of function " + rust_debug_string(use.function->name);
      }
      out += " at " + literal.value + ":" + std::to_string(at.line) + ":" +
             std::to_string(at.column) + ")";
      return out;
    }
  } catch (const std::exception&) {
    // The place is an addition: without it the message stands as it is.
  }
  return out;
}

}  // namespace hostgen
