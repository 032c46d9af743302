// The five macro entry operations: input token stream to output token stream.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "error.h"
#include "tokens/token.h"

namespace hostgen {

// In the order of the plug-in's table; the values are the plug-in ABI's ids.
enum class MacroId : std::uint32_t {
  generate_env_meta_consts = 0,
  generate_call_macro_with_all_host_functions = 1,
  generate_synth_wasm_expr_type = 2,
  generate_synth_dispatch_host_fn_tests = 3,
  generate_linear_memory_host_fn_tests = 4,
};
inline constexpr std::uint32_t kMacroCount = 5;

std::string_view macro_name(MacroId id);
std::optional<MacroId> macro_by_name(std::string_view name);

// Runs one macro. Failures that concern the caller's data are compile-error
// invocations in the result; violated assertions throw Panic.
TokenStream expand(MacroId id, const TokenStream& input);

TokenStream expand_generate_env_meta_consts(const TokenStream& input);
TokenStream expand_generate_call_macro_with_all_host_functions(const TokenStream& input);
TokenStream expand_generate_synth_wasm_expr_type(const TokenStream& input);
TokenStream expand_generate_synth_dispatch_host_fn_tests(const TokenStream& input);
TokenStream expand_generate_linear_memory_host_fn_tests(const TokenStream& input);

// Parses a whole input as exactly one string literal (raw strings accepted,
// None-delimited groups looked through). Errors: "expected string literal",
// "unexpected end of input, expected string literal" (call site),
// "unexpected token" (at the first token after the literal).
Result<PathLiteral> parse_path_literal(const TokenStream& input);

}  // namespace hostgen
