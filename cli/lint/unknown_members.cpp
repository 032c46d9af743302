// Members that the loader skips because their key is none of the record's:
// a misspelt optional member silently drops what it meant to say.
#include <algorithm>
#include <optional>

#include "fix/json_tree.h"
#include "fix/nearest.h"
#include "lint/rules.h"
#include "text_escape.h"

namespace hostgen::cli::lint {

void check_unknown_members(const Input& in, Diagnostics& out) {
  // The syntax of the text, to see which keys an object already has; none
  // when the text is no JSON (nothing can be renamed with certainty then).
  std::optional<fix::JsonTree> tree;
  if (!in.skipped.empty()) tree = fix::JsonTree::parse(in.lines.text());
  for (const SkippedMember& m : in.skipped) {
    // The top level's "$schema" is the editors' member, which the shipped
    // schema declares: skipped by the macros on purpose.
    if (m.record == "Root" && m.key == "$schema") continue;
    Diagnostic d = diagnostic_at(in, rule("unknown-member"),
                                 "unknown member " + quoted(m.key) + " in " +
                                     (m.record == "Arg" ? "an " : "a ") + std::string(m.record) +
                                     " is ignored",
                                 m.at);
    // The known key it most likely misspells: one that differs only in
    // case, else the nearest within a third of the key's length (at least
    // one edit), the first of equals in declaration order.
    const fix::Nearest n =
        fix::nearest(m.key, m.known_keys, std::max<std::size_t>(m.key.size(), 3) / 3);
    if (!n.name.empty()) {
      // Certain when no other key is as near and the object lacks it (a
      // rename onto a key it has would make a duplicate).
      bool certain = n.unique && tree.has_value();
      if (certain) {
        const fix::JsonNode* object = tree->object_with_key_at(m.at.offset);
        certain = object != nullptr &&
                  std::none_of(object->members.begin(), object->members.end(),
                               [&](const fix::JsonMember& k) { return k.key == n.name; });
      }
      std::string key;
      append_json_string(key, n.name);
      d.notes.push_back(
          suggestion("did you mean " + quoted(n.name) + "?", value_span(in, m.at), std::move(key),
                     certain ? Applicability::MachineApplicable : Applicability::MaybeIncorrect));
    }
    out.push_back(std::move(d));
  }
}

}  // namespace hostgen::cli::lint
