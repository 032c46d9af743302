/*
 * Expands a macro over an empty Root, walks the resulting tokens at every depth, and gives the
 * names that follow the builder prefix in identifiers, each once.
 */
#include "fixed_calls.h"

#include <algorithm>
#include <string_view>

#include "host_test.h"
#include "item_sink.h"
#include "lexing_sink.h"

namespace hostgen {
namespace {

// Appends the builder calls of `stream`, at any depth, to `called`.
void collect_builders(const TokenStream& stream, std::string_view prefix,
                      std::vector<std::string>& called) {
  for (const TokenTree& tree : stream) {
    if (tree.is_group()) {
      collect_builders(tree.group().stream(), prefix, called);
      continue;
    }
    if (!tree.is_ident()) continue;
    const std::string_view text = tree.ident().text();
    // The prefix alone names no function, so an identifier of equal length is passed over too.
    if (text.size() <= prefix.size() || text.substr(0, prefix.size()) != prefix) continue;
    std::string name(text.substr(prefix.size()));
    // A linear search keeps the names in first-met order, which a sorted set would lose.
    if (std::find(called.begin(), called.end(), name) == called.end()) {
      called.push_back(std::move(name));
    }
  }
}

}  // namespace

std::vector<std::string> functions_always_called(MacroId id) {
  if (id == MacroId::generate_env_meta_consts) return {};
  CollectingSink sink;
  expand_records(id, Root{}, PathLiteral{"", Span::call_site()}, sink);
  std::vector<std::string> called;
  // An empty name makes builder_name give the bare prefix, so the match follows that function's
  // own naming.
  collect_builders(sink.take_all(), builder_name(""), called);
  return called;
}

}  // namespace hostgen
