#include "macros.h"

#include <array>
#include <vector>

#include "generators.h"
#include "meta_consts.h"
#include "tokens/literal.h"

namespace hostgen {
namespace {

using Generator = Result<TokenStream> (*)(PathLiteral);

// Adapts a generator that reads no file to the common shape.
template <TokenStream (*F)()>
Result<TokenStream> fixed(PathLiteral) {
  return F();
}

struct MacroEntry {
  MacroId id;
  std::string_view name;
  // The generators of a file-driven macro, in the order they run; empty for
  // generate_env_meta_consts.
  std::vector<Generator> generators;
};

const std::array<MacroEntry, kMacroCount>& macro_table() {
  namespace d = synth_dispatch_host_fn_tests;
  namespace l = synth_linear_memory_tests;
  static const std::array<MacroEntry, kMacroCount> table = {{
      {MacroId::generate_env_meta_consts, "generate_env_meta_consts", {}},
      {MacroId::generate_call_macro_with_all_host_functions,
       "generate_call_macro_with_all_host_functions",
       {call_macro_with_all_host_functions::generate}},
      {MacroId::generate_synth_wasm_expr_type,
       "generate_synth_wasm_expr_type",
       {synth_wasm_expr_type::generate}},
      {MacroId::generate_synth_dispatch_host_fn_tests,
       "generate_synth_dispatch_host_fn_tests",
       {d::generate_wasm_module_calling_host_functions, d::generate_hostfn_call_with_wrong_types,
        d::generate_hostfn_call_with_invalid_obj_handles}},
      {MacroId::generate_linear_memory_host_fn_tests,
       "generate_linear_memory_host_fn_tests",
       {l::generate_wasm_module_with_preloaded_linear_memory,
        fixed<l::generate_tests_for_malformed_key_slices>,
        fixed<l::generate_tests_for_malformed_val_data>, fixed<l::generate_tests_for_bytes>}},
  }};
  return table;
}

const MacroEntry& entry(MacroId id) {
  return macro_table()[static_cast<std::size_t>(id)];
}

// Runs a file-driven macro: one string literal in, every generator's tokens
// or compile error out, in table order.
TokenStream expand_file_driven(MacroId id, const TokenStream& input) {
  Result<PathLiteral> literal = parse_path_literal(input);
  if (!literal) return literal.error().to_compile_error();
  TokenStream out;
  const auto& generators = entry(id).generators;
  for (std::size_t i = 0; i < generators.size(); ++i) {
    // Every generator but the last gets a copy of the literal.
    PathLiteral arg = i + 1 < generators.size() ? literal.value() : std::move(literal.value());
    Result<TokenStream> r = generators[i](std::move(arg));
    if (r) {
      out.append(std::move(r).value());
    } else {
      out.append(r.error().to_compile_error());
    }
  }
  return out;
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

Result<PathLiteral> parse_path_literal(const TokenStream& raw_input) {
  TokenStream input = look_through_none_groups(raw_input);
  if (input.empty()) {
    return GeneratorError{"unexpected end of input, expected string literal", Span::call_site()};
  }
  const TokenTree& first = input[0];
  std::optional<std::string> value;
  if (first.is_literal() && literal_kind(first.literal().text()) == LiteralKind::String) {
    value = string_value(first.literal().text());
  }
  if (!value) return GeneratorError{"expected string literal", first.span()};
  if (input.size() > 1) return GeneratorError{"unexpected token", input[1].span()};
  return PathLiteral{std::move(*value), first.span()};
}

TokenStream expand_generate_env_meta_consts(const TokenStream& input) {
  Result<MetaInput> parsed = MetaInput::parse(input);
  if (!parsed) return parsed.error().to_compile_error();
  TokenStream out;
  MetaConstsOutput(parsed.value()).render(out);
  return out;
}

TokenStream expand_generate_call_macro_with_all_host_functions(const TokenStream& input) {
  return expand_file_driven(MacroId::generate_call_macro_with_all_host_functions, input);
}
TokenStream expand_generate_synth_wasm_expr_type(const TokenStream& input) {
  return expand_file_driven(MacroId::generate_synth_wasm_expr_type, input);
}
TokenStream expand_generate_synth_dispatch_host_fn_tests(const TokenStream& input) {
  return expand_file_driven(MacroId::generate_synth_dispatch_host_fn_tests, input);
}
TokenStream expand_generate_linear_memory_host_fn_tests(const TokenStream& input) {
  return expand_file_driven(MacroId::generate_linear_memory_host_fn_tests, input);
}

TokenStream expand(MacroId id, const TokenStream& input) {
  switch (id) {
    case MacroId::generate_env_meta_consts:
      return expand_generate_env_meta_consts(input);
    case MacroId::generate_call_macro_with_all_host_functions:
    case MacroId::generate_synth_wasm_expr_type:
    case MacroId::generate_synth_dispatch_host_fn_tests:
    case MacroId::generate_linear_memory_host_fn_tests:
      return expand_file_driven(id, input);
  }
  throw Panic("unknown macro id");
}

}  // namespace hostgen
