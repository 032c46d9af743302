// The engine as its hosts use it: the plug-in boundary, the `hostgen`
// command and the tests include this header, not a generator's own.
//
//   macros     MacroId, kMacroCount, macro_name, macro_by_name,
//              reads_description
//   expand     expand (whole, lexed back, with the files read), expand_into
//              (item by item into an ItemSink), expand_printed (printed as
//              it is made); LexingSink and CollectingSink, which lex the
//              items back
//   errors     GeneratorError, find_compile_errors, Panic, Result
//   load       load_env_file, parse_description and the records,
//              abs_from_rel_to_manifest
//   check      check_description: every problem a macro would refuse
//   print      print_pretty, print_compact, PiecewisePrinter
//   lex        lex (macro input given as text)
//   plan       what the generators plan for a description (plan::), for
//              sizing an expansion and checking its names without running it
//   names      identifier_uses: the identifiers each macro forms from texts;
//              functions_always_called: what an expansion needs whatever the
//              description holds
//
// Example, the CLI's `expand` in short:
//   std::optional<MacroId> id = macro_by_name("generate_synth_wasm_expr_type");
//   Result<TokenStream, LexError> input =
//       lex("\"env.json\"", LexOptions{.spans_from_offsets = true});
//   PrintedExpansion e = expand_printed(*id, input.value(), write_to_stdout);
//   for (const GeneratorError& error : e.compile_errors) report(error);
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "description.h"
#include "error.h"
#include "expansion_bytes.h"
#include "fixed_calls.h"
#include "identifier_uses.h"
#include "item_sink.h"
#include "lexing_sink.h"
#include "macros.h"
#include "path.h"
#include "tokens/lexer.h"
#include "tokens/printer.h"
#include "tokens/token.h"

namespace hostgen {

// An expansion held whole, its items lexed back: the output and the files
// read.
struct Expansion {
  TokenStream output;
  std::vector<std::string> files_read;
};
Expansion expand(MacroId id, const TokenStream& input);

// An expansion that was printed while it was made: what the text does not
// say by itself.
struct PrintedExpansion {
  std::vector<GeneratorError> compile_errors;  // in output order
  std::vector<std::string> files_read;
};

// Runs a macro and prints its expansion as print_pretty would, handing the
// text to `write` in chunks while the generators run. Every finished item is
// printed and dropped, so memory follows the largest item, not the whole
// expansion (one function with n object arguments has n tests of n
// arguments each). A panic propagates; the text written before it is then
// an incomplete expansion.
PrintedExpansion expand_printed(MacroId id, const TokenStream& input, const PrintSink& write);

// One problem of a description that a macro would refuse, at the function
// it concerns (a pointer into the checked Root) and the place to show it.
struct DescriptionProblem {
  std::string_view kind;  // "module-size" or "export-name"
  std::string message;
  const Function* function;
  SourcePosition at;  // an over-full module: its first function past the limit;
                      // a misnamed or reused export: the export's value
};

// Every problem of a loaded description, in file order, where the macros
// stop at the first: the positional export names and their uniqueness.
// `path` is the description's name as the user wrote it; messages quote it.
std::vector<DescriptionProblem> check_description(const Root& root, std::string_view path);

// What the generators plan for a description, for hosts that size an
// expansion or check the names it makes without running it (the linter of
// `hostgen check`). Each follows the generator's own rule.
namespace plan {

// generate_synth_wasm_expr_type: the two function forms with arms of their
// own, and the names of the subtype forms ("sub_" + subtype).
bool is_const_expr_fn(const Function& f);
bool is_existing_or_sub_fn(const Function& f);
std::vector<std::string> subtype_form_names();
// The variants it makes itself in the enum of `type`: the subtype forms whose
// supertype `type` is, existing_or_sub_expr and the constant form.
std::vector<std::string> own_variant_names(std::string_view type);

// generate_call_macro_with_all_host_functions: the export name the function
// at `position` (from 0) of a module must carry, "_", "0", ..., "ZZ";
// nothing past the last position a module may have.
std::optional<std::string> expected_export_name(std::size_t position);

// The value types the generators know by name: the wrong-type tests'
// hierarchy and the expression type's subtype table, in byte order; and
// whether a type has a constant form there.
std::vector<std::string> known_value_types();
bool has_const_form(std::string_view type);

// generate_synth_dispatch_host_fn_tests: whether a function's protocol range
// gives it tests, which argument types are objects (one invalid-handle test
// each), and the one function whose invalid-handle tests are left out.
bool has_dispatch_tests(const Function& f);
bool is_object_type(std::string_view type);
bool skips_invalid_handle_tests(const Function& f);

// How many wrong types a wrong-type test of `type` passes (one block each);
// nothing for a type outside the type hierarchy, which has no such test.
std::optional<std::size_t> wrong_type_count(std::string_view type);

// One wrong-type test: the argument type it is about, the function that
// carries it (a pointer into the Root planned for), the argument's position
// and the test's name.
struct WrongTypeTest {
  std::string type;
  const Function* carrier;
  std::size_t position;
  std::string name;
};
// The wrong-type tests of a description, in the order they are emitted.
std::vector<WrongTypeTest> wrong_type_tests(const Root& root);

// generate_linear_memory_host_fn_tests: whether a function gets a builder
// with preloaded memory.
bool has_preloaded_memory_builder(std::string_view function_name);

}  // namespace plan

}  // namespace hostgen
