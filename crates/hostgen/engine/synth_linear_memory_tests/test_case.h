// What the three fixed linear-memory test families share: the test case, the
// test-function template that wraps it, the argument shapes and the checks.
//
// A family's cases are written as tables of token-text fragments
// ("65280u64 as u32"_frag, "32"_frag); the shape functions put them where
// the emitted statements expect them.
#pragma once

#include <string_view>

#include "tokens/rust_writer.h"
#include "tokens/template.h"
#include "tokens/token.h"

namespace hostgen::synth_linear_memory_tests {

// A fixed fragment of a case table: Rust tokens that are checked when the
// engine compiles and lexed once, as a template's text is (it is a template
// without holes). A fill: `"p"_h = c.p`. The empty fragment writes nothing;
// it marks a column a shape does not use.
struct Fragment {
  void (*text)(RustWriter&);
  void operator()(RustWriter& out) const { text(out); }
};

template <detail::FixedString Text>
constexpr Fragment operator""_frag() {
  return {[](RustWriter& out) { emit<Text>(out); }};
}

// A borrowed writer of statements: any callable that takes the writer
// (`[&](RustWriter& out) { ... }`). The callable must outlive it, as a
// lambda written in the call does.
using Statements = Writer;

// The checks that the families apply to the call result `res`.
enum class Check {
  ok,             // the call succeeded
  index,          // the call gave the index of key 16 ("kkkkkkkk")
  invalid_input,  // Value / InvalidInput
  bounds,         // WasmVm / IndexBounds: a range outside linear memory
  object_bounds,  // Object / IndexBounds: a range outside a host object
};

// One emitted test function: the family's test-name format, whose one "{}"
// the function name replaces, the function it calls and the check of the
// result.
//
// Example: {"test_calling_{}_with_bad_key_ptr", "map_new_from_linear_memory", Check::bounds}
// names the test `test_calling_map_new_from_linear_memory_with_bad_key_ptr`,
// which calls `wasm_module_calling_map_new_from_linear_memory`.
struct TestCase {
  std::string_view test_name;
  std::string_view function;
  Check check;
};

// A family whose check is the same for every function of its list: the
// test-name format ("test_calling_{}_with_...") and that check.
struct Family {
  std::string_view test_name;
  Check check;
};

enum class DebugStatement { absent, present };

// Writes the test function for `test_case`: build the module, make a test
// host (optionally in debug mode), register the module, run the argument
// statements `args` (which end by defining `args`), call the export
// `export_name` and run the checks. Panics when the test-name format lacks
// its "{}".
void emit_test_function(RustWriter& out, const TestCase& test_case, Statements args,
                        std::string_view export_name, DebugStatement debug);

// Argument statements shared by more than one family. A1, A2, A3 are fragments.

// "let args = HostVec::from_vec(vec![U32Val::from(A1).to_val(), U32Val::from(A2).to_val(),
// U32Val::from(A3).to_val()])?;"
void positions_shape(RustWriter& out, Fragment a1, Fragment a2, Fragment a3);

// The map `vv` that the map-unpack shape starts with.
enum class MapKind {
  none,       // no statement (the table's rows that use no map)
  full,       // the 32 preloaded keys paired in order with the values 100 to 131
  one_entry,  // one entry whose key is R copies of 'k' (R a fragment) and whose value is 999
};
struct MapStatement {
  MapKind kind = MapKind::none;
  Fragment r = ""_frag;
};

// The map statement, the host map `m` made from `vv`, then `args` holding
// the map object and A1, A2, A3.
void map_unpack_shape(RustWriter& out, const MapStatement& map, Fragment a1, Fragment a2,
                      Fragment a3);

}  // namespace hostgen::synth_linear_memory_tests
