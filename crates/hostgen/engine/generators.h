// Every generator of the engine, as the macro table calls them.
//
// A file-driven generator is handed the description the front end loaded
// once for the whole invocation, and writes its items into the sink,
// calling end_items() after each finished top-level item so that a host can
// take them as they come. A generator that fails returns its error before
// writing anything; the front end puts the error's compile-error invocation
// in place of the generator's tokens.
#pragma once

#include "base/result.h"
#include "description.h"
#include "error.h"
#include "item_sink.h"
#include "tokens/token.h"

namespace hostgen {

// What a file-driven generator reads: the records and the path literal that
// named their file (its text and span place the generator's own errors).
struct GeneratorInput {
  const Root& root;
  const PathLiteral& literal;
  // The same records when no later generator of the invocation reads them,
  // so that this one may move from them instead of copying; else nullptr.
  Root* last_reader = nullptr;
};

namespace call_macro_with_all_host_functions {
Result<void> generate(const GeneratorInput& input, ItemSink& out);
}

namespace synth_wasm_expr_type {
Result<void> generate(const GeneratorInput& input, ItemSink& out);
}

namespace synth_dispatch_host_fn_tests {
Result<void> generate_wasm_module_calling_host_functions(const GeneratorInput& input,
                                                         ItemSink& out);
Result<void> generate_hostfn_call_with_wrong_types(const GeneratorInput& input, ItemSink& out);
Result<void> generate_hostfn_call_with_invalid_obj_handles(const GeneratorInput& input,
                                                           ItemSink& out);
}  // namespace synth_dispatch_host_fn_tests

namespace synth_linear_memory_tests {
Result<void> generate_wasm_module_with_preloaded_linear_memory(const GeneratorInput& input,
                                                               ItemSink& out);
// The fixed test families: the same items for every description.
void generate_tests_for_malformed_key_slices(ItemSink& out);
void generate_tests_for_malformed_val_data(ItemSink& out);
void generate_tests_for_bytes(ItemSink& out);
}  // namespace synth_linear_memory_tests

}  // namespace hostgen
