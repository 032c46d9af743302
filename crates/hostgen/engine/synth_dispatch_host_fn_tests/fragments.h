// The pieces every dispatch test is assembled from. A test is
//
//   #[test]
//   fn NAME() -> Result<(), HostError> {
//       <host preamble> <protocol gate> <contract registration>
//       <argument vector> <call and check>      (once or several times)
//       Ok(())
//   }
//
// and every one expects the call of the module's "test" export to fail with
// (ScErrorType::Value, ScErrorCode::InvalidInput).
#pragma once

#include "description.h"
#include "tokens/token.h"

namespace hostgen::synth_dispatch_host_fn_tests {

// `#[test] fn NAME() -> Result<(), HostError> { BODY }`
void emit_test_fn(TokenStream& out, Ident name, TokenStream&& body);

// Builds the module with `builder`, makes a recording test host and lifts
// its budget limits.
void emit_host_preamble(TokenStream& out, Ident builder);

// Returns success early when the host's protocol version is outside the
// function's bounds (0 and CURRENT_PROTOCOL_VERSION where absent).
void emit_protocol_gate(TokenStream& out, const Function& function);

// Registers the built module as a contract (`contract_id_obj`).
void emit_contract_registration(TokenStream& out);

// `let args = HostVec::from_vec(vec![ARGS])?;` where `args` is a list built
// with `begin_list_item`.
void emit_args_vector(TokenStream& out, TokenStream&& args);

// Calls the contract's "test" export with `args` and asserts the error.
void emit_call_and_check(TokenStream& out);

// The body's final `Ok(())`.
void emit_test_result(TokenStream& out);

// Puts the comma before every item of a comma-separated list but the first:
// call it before appending each item.
void begin_list_item(TokenStream& list);

}  // namespace hostgen::synth_dispatch_host_fn_tests
