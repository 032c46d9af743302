// The host-function enumeration macro: positional export names, their
// validation, and the emitted `call_macro_with_all_host_functions`.
//
// Every host function is imported under (module export, function export).
// Function exports are not free: the i-th function of a module must carry the
// i-th name of a fixed sequence ("_", "0", ..., "9", "a", ..., "z", "A", ...,
// "Z", then the two-character names "__", "_0", ..., "ZZ"), which keeps the
// import names short and stable as functions are appended.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "description.h"
#include "error.h"
#include "tokens/rust_writer.h"
#include "tokens/token.h"

namespace hostgen::call_macro_with_all_host_functions {

// The 63 characters export names are made of, in sequence order.
inline constexpr std::string_view kExportAlphabet =
    "_0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

// How many functions a module may hold: every one- and two-character name.
inline constexpr std::size_t kMaxFunctionsPerModule =
    kExportAlphabet.size() + kExportAlphabet.size() * kExportAlphabet.size();  // 4032

// The export name that the function at `position` (0-based) of a module must
// carry. Examples: 0 -> "_", 11 -> "a", 62 -> "Z", 63 -> "__", 126 -> "0_",
// 4031 -> "ZZ". `position` must be below kMaxFunctionsPerModule.
std::string expected_export_name(std::size_t position);

// One broken rule of the description. `function` is the offending function:
// the misnamed or duplicate one, or for an over-full module the first
// function past the limit. It points into the Root that was checked.
struct ExportNameViolation {
  enum class Rule { ModuleSize, PositionalName, UniqueName };
  Rule rule;
  std::string message;
  const Function* function;
};

enum class StopAt { FirstViolation, Never };

// Checks, module by module in file order: the module's size (a module over
// the limit is reported and its functions are not looked at), then for each
// function its positional export name, then that its full export name
// "module-export.function-export" was not used before. A misnamed function is
// not entered in the table of used names. `file_text` is the description's
// name as the user wrote it; every message quotes it.
//
// With StopAt::FirstViolation the result holds at most the first violation,
// which is what the macro reports; with StopAt::Never it holds all of them.
std::vector<ExportNameViolation> check_export_names(const Root& root, std::string_view file_text,
                                                    StopAt stop);

// The emitted macro for an already validated description: the hidden
// `_call_macro_with_all_host_functions` and its public re-export. Panics when
// a name or type text is not a valid identifier.
void emit_enumeration_macro(RustWriter& out, const Root& root);

// generate is declared in generators.h: validate the loaded description
// (first violation as a generator error at the literal), emit.

}  // namespace hostgen::call_macro_with_all_host_functions
