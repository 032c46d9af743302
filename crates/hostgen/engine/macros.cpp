// The macro table and the front end: parse the input, load the description
// once, run the macro's generators in table order.
#include "macros.h"

#include <array>
#include <vector>

#include "description.h"
#include "generators.h"
#include "macro_input.h"
#include "meta_consts.h"
#include "panic_place.h"

namespace hostgen {
namespace {

// One generator of a file-driven macro: it reads the description, or it
// reads nothing and its output is fixed.
struct Generator {
  // Each entry sets one of the two pointers. The loops below test `fixed` first and otherwise call
  // `from_description` without checking it, so an entry must never leave both null.
  Result<void> (*from_description)(const GeneratorInput&, ItemSink&) = nullptr;
  void (*fixed)(ItemSink&) = nullptr;
};

struct MacroEntry {
  MacroId id;
  std::string_view name;
  // The generators of a file-driven macro, in the order they run; empty for
  // generate_env_meta_consts.
  std::vector<Generator> generators;
};

// Rows stand in the order of the MacroId values, because entry() uses the id as an index without
// comparing it to the row's own id. The table is a local static, built on first use and then
// shared by all callers.
const std::array<MacroEntry, kMacroCount>& macro_table() {
  namespace d = synth_dispatch_host_fn_tests;
  namespace l = synth_linear_memory_tests;
  static const std::array<MacroEntry, kMacroCount> table = {{
      {MacroId::generate_env_meta_consts, "generate_env_meta_consts", {}},
      {MacroId::generate_call_macro_with_all_host_functions,
       "generate_call_macro_with_all_host_functions",
       {{call_macro_with_all_host_functions::generate}}},
      {MacroId::generate_synth_wasm_expr_type,
       "generate_synth_wasm_expr_type",
       {{synth_wasm_expr_type::generate}}},
      {MacroId::generate_synth_dispatch_host_fn_tests,
       "generate_synth_dispatch_host_fn_tests",
       {{d::generate_wasm_module_calling_host_functions},
        {d::generate_hostfn_call_with_wrong_types},
        {d::generate_hostfn_call_with_invalid_obj_handles}}},
      {MacroId::generate_linear_memory_host_fn_tests,
       "generate_linear_memory_host_fn_tests",
       {{l::generate_wasm_module_with_preloaded_linear_memory},
        {nullptr, l::generate_tests_for_malformed_key_slices},
        {nullptr, l::generate_tests_for_malformed_val_data},
        {nullptr, l::generate_tests_for_bytes}}},
  }};
  return table;
}

const MacroEntry& entry(MacroId id) {
  auto index = static_cast<std::size_t>(id);
  // An enum class can hold a number that none of its enumerators has, so the id is checked before
  // it indexes the table: 4 is the last valid one and 5 panics.
  if (index >= kMacroCount) throw Panic("unknown macro id " + std::to_string(index));
  return macro_table()[index];
}

// A parse error becomes the macro's only output, while a failed assertion leaves as a Panic,
// without the place that file-driven macros add.
void expand_meta_consts(const TokenStream& input, ItemSink& out) {
  Result<MetaInput> parsed = MetaInput::parse(input);
  if (!parsed) return out.error(parsed.error());
  MetaConstsOutput(parsed.value()).render(out.text());
  out.end_items();
}

// A file-driven macro: one string literal in, every generator's tokens or
// compile error out, in table order.
std::vector<std::string> expand_file_driven(const MacroEntry& macro, const TokenStream& input,
                                            ItemSink& out) {
  Result<PathLiteral> literal = parse_path_literal(input);
  if (!literal) {
    out.error(literal.error());
    return {};
  }
  LoadedDescription loaded = load_env_file(literal.value());
  // Finds the last generator that reads the records, as a table row may end in fixed ones: for
  // generate_linear_memory_host_fn_tests it is the first of four. Only that one is passed the
  // extra root pointer, since no generator after it reads the records.
  const Generator* last_reader = nullptr;
  for (const Generator& g : macro.generators) {
    if (g.from_description != nullptr) last_reader = &g;
  }
  try {
    for (const Generator& g : macro.generators) {
      // Fixed generators run even when the load failed, since they need nothing from it.
      if (g.fixed != nullptr) {
        g.fixed(out);
        continue;
      }
      if (!loaded.root) {
        // The loop goes on after a load error, so a missing file gives three errors for
        // generate_synth_dispatch_host_fn_tests, which has three readers.
        out.error(loaded.root.error().error);
        continue;
      }
      Root& root = loaded.root.value();
      Result<void> r =
          g.from_description({root, literal.value(), &g == last_reader ? &root : nullptr}, out);
      if (!r) out.error(r.error());
    }
  } catch (const Panic& p) {
    // A text of the description that makes no identifier: say where it is.
    throw Panic(placed_panic(macro.id, literal.value(), p.what()));
  }
  // The paths are returned also when the load failed. The move is spelled out because a member of
  // a local is not moved implicitly.
  return std::move(loaded.files_read);
}

}  // namespace

std::string_view macro_name(MacroId id) {
  return entry(id).name;
}

std::optional<MacroId> macro_by_name(std::string_view name) {
  for (const auto& e : macro_table()) {
    if (e.name == name) return e.id;
  }
  return std::nullopt;
}

bool reads_description(MacroId id) {
  // An empty generator list is what marks the macro without a description, here and in
  // expand_into, so a file-driven macro needs at least one generator.
  return !entry(id).generators.empty();
}

Result<PathLiteral> parse_path_literal(const TokenStream& input) {
  InputCursor c(input);
  Result<PathLiteral> literal = c.string_literal();
  if (!literal) return literal;
  if (Result<void> end = c.finish(); !end) return std::move(end).error();
  return literal;
}

std::vector<std::string> expand_into(MacroId id, const TokenStream& input, ItemSink& out) {
  const MacroEntry& macro = entry(id);
  if (macro.generators.empty()) {
    expand_meta_consts(input, out);
    return {};
  }
  return expand_file_driven(macro, input, out);
}

void expand_records(MacroId id, const Root& root, const PathLiteral& literal, ItemSink& out) {
  for (const Generator& g : entry(id).generators) {
    if (g.fixed != nullptr) {
      g.fixed(out);
      continue;
    }
    // The caller's records are const, so no generator is passed the extra root pointer here, not
    // even the last reader.
    Result<void> r = g.from_description({root, literal}, out);
    if (!r) out.error(r.error());
  }
}

}  // namespace hostgen
