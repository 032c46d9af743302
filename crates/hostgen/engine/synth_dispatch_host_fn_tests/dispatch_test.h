// One dispatch test: build the function's module, make a recording test host
// with unlimited budget, return early outside the function's protocol range
// (when gated), register the module as a contract, then call its "test"
// export once or several times, each call expected to be refused as invalid
// input.
#pragma once

#include "tokens/template.h"
#include "tokens/token.h"

namespace hostgen::synth_dispatch_host_fn_tests {

// Appends the test `name` calling the builder `builder`; `protocol_gate`
// writes emit_protocol_gate() or nothing, `calls` writes the calls
// (emit_invalid_input_call()).
void emit_dispatch_test(TokenStream& out, Ident name, Ident builder, Writer protocol_gate,
                        Writer calls);

// One call of the "test" export: `args_statements` end by defining `args`,
// a HostVec of the arguments; the call must be refused as invalid input.
void emit_invalid_input_call(TokenStream& out, Writer args_statements);

// `let args = HostVec::from_vec(vec![A, B, ...])?;` over a list of the
// arguments' expressions.
template <class F>
void emit_args_vector(TokenStream& out, Each<F> arguments) {
  emit<R"(let args = HostVec::from_vec(vec![#(#argument),*])?;)">(
      out, "argument"_h = std::move(arguments));
}

}  // namespace hostgen::synth_dispatch_host_fn_tests
