// The five macros and the front end that runs them: the input is parsed
// (macro_input.h), a file-driven macro's description is loaded once, and the
// macro's generators (generators.h) run in table order, their items going to
// an ItemSink. The plug-in's boundary (plugin_abi.cpp) calls expand_into;
// the hosts outside the compiler include hostgen.h (the repository's
// host_api/, not part of this crate), which has this and the rest of the
// engine's host API.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "description.h"
#include "error.h"
#include "item_sink.h"
#include "tokens/token.h"

namespace hostgen {

// In the order of the macro table (macro_name gives each one's name, which
// the plug-in passes to the engine).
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
// Whether the macro reads a host-interface description (its input is the
// description's path); only generate_env_meta_consts does not.
bool reads_description(MacroId id);

// Runs one macro, handing its output to `out` item by item, and gives the
// resolved path of every file it read (in first-read order, no repeats).
// A file-driven macro parses its literal and loads the description once;
// every generator of the macro gets the loaded records, or reports the
// load's error as its own (so a missing file gives one compile error per
// generator that reads it). Failures that concern the caller's data are
// compile-error invocations in the output; violated assertions throw Panic.
std::vector<std::string> expand_into(MacroId id, const TokenStream& input, ItemSink& out);

// Runs the generators of file-driven macro `id` over records a host holds
// already, in table order, as expand_into runs them over a loaded file; the
// literal places the generators' own errors. generate_env_meta_consts reads
// no description and writes nothing here.
void expand_records(MacroId id, const Root& root, const PathLiteral& literal, ItemSink& out);

// Parses a whole input as exactly one string literal (raw strings accepted,
// None-delimited groups looked through). Errors: "expected string literal",
// "unexpected end of input, expected string literal" (call site),
// "unexpected token" (at the first token after the literal).
Result<PathLiteral> parse_path_literal(const TokenStream& input);

}  // namespace hostgen
