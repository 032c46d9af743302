// What the three fixed linear-memory test families share: the test case, the
// test-function template that wraps it, the argument shapes and the checks.
//
// A family's cases are written as tables of token-text fragments
// ("65280u64 as u32", "32"); `fragment` turns one into tokens, and the shape
// functions put them where the emitted statements expect them.
#pragma once

#include <string_view>

#include "tokens/token.h"

namespace hostgen::synth_linear_memory_tests {

// One emitted test function before wrapping.
struct TestCase {
  Ident builder;       // wasm_module_calling_<function>
  Ident test;          // the family's test-name format with <function> in it
  TokenStream args;    // statements that end by defining `args`
  TokenStream checks;  // statements that inspect `res`
};

// Builds a case for `function`. `test_name_format` holds one "{}" that the
// function name replaces.
//
// Example: make_case("test_calling_{}_with_bad_key_ptr", "map_new_from_linear_memory", ...)
// names the test `test_calling_map_new_from_linear_memory_with_bad_key_ptr` and
// calls `wasm_module_calling_map_new_from_linear_memory`.
TestCase make_case(std::string_view test_name_format, std::string_view function, TokenStream args,
                   TokenStream checks);

enum class DebugStatement { absent, present };

// Appends the test function for `test_case`: build the module, make a test
// host (optionally in debug mode), register the module, run the case's
// argument statements, call the export `export_name` and run its checks.
void emit_test_function(TokenStream& out, TestCase test_case, std::string_view export_name,
                        DebugStatement debug);

// The tokens of a fixed fragment of a case table; empty text gives an empty
// stream. Panics when the text is not Rust tokens (a fault in a table).
TokenStream fragment(std::string_view text);

// The checks that the families apply to the call result `res`.
enum class Check {
  ok,             // the call succeeded
  index,          // the call gave the index of key 16 ("kkkkkkkk")
  invalid_input,  // Value / InvalidInput
  bounds,         // WasmVm / IndexBounds: a range outside linear memory
  object_bounds,  // Object / IndexBounds: a range outside a host object
};
TokenStream check_statements(Check check);

// A family whose check is the same for every function of its list: the
// test-name format ("test_calling_{}_with_...") and that check.
struct Family {
  std::string_view test_name;
  Check check;
};

// Argument statements shared by more than one family. A1, A2, A3 are fragments.

// "let args = HostVec::from_vec(vec![U32Val::from(A1).to_val(), U32Val::from(A2).to_val(),
// U32Val::from(A3).to_val()])?;"
TokenStream positions_shape(std::string_view a1, std::string_view a2, std::string_view a3);

// A map `vv` (see the map statements below), the host map `m` made from it,
// then `args` holding the map object and A1, A2, A3.
TokenStream map_unpack_shape(TokenStream map_statement, std::string_view a1, std::string_view a2,
                             std::string_view a3);

// The map of the 32 preloaded keys paired in order with the values 100 to 131.
TokenStream full_map_statement();

// A map of one entry whose key is R copies of 'k' (R a fragment) and whose value is 999.
TokenStream one_entry_map_statement(std::string_view r);

}  // namespace hostgen::synth_linear_memory_tests
