// One dispatch test: build the function's module, make a recording test host
// with unlimited budget, return early outside the function's protocol range
// (when gated), register the module as a contract, then call its "test"
// export once or several times, each call expected to be refused as invalid
// input.
#pragma once

#include <string_view>
#include <utility>

#include "synth_dispatch_host_fn_tests/protocol.h"
#include "tokens/rust_writer.h"
#include "tokens/template.h"
#include "tokens/token.h"

namespace hostgen::synth_dispatch_host_fn_tests {

// Appends the test `test_name` calling the builder of `function_name`,
// gated by `bounds` (emit_protocol_gate()) unless null; `calls` writes the
// calls (emit_invalid_input_call()). The test's name is checked before the
// builder's, both where the text uses them.
void emit_dispatch_test(RustWriter& out, std::string_view test_name, std::string_view function_name,
                        const ProtocolBounds* bounds, Writer calls);

// One call of the "test" export: `args_statements` end by defining `args`,
// a HostVec of the arguments; the call must be refused as invalid input.
void emit_invalid_input_call(RustWriter& out, Writer args_statements);

// `let args = HostVec::from_vec(vec![A, B, ...])?;` over a list of the
// arguments' expressions.
template <class F>
void emit_args_vector(RustWriter& out, Each<F> arguments) {
  emit<R"(let args = HostVec::from_vec(vec![#(#argument),*])?;)">(
      out, "argument"_h = std::move(arguments));
}

}  // namespace hostgen::synth_dispatch_host_fn_tests
