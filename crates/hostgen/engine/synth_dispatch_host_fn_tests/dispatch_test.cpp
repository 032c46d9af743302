/*
 * Writes the Rust text of one dispatch test from two templates. The outer one fixes the skeleton
 * and leaves slots for the builder, the optional gate and the calls; the inner one fills the calls
 * slot with one refused call. The two meet only through names in the generated text: the inner
 * relies on `host` and `contract_id_obj`, which the outer binds before `#calls`.
 */
#include "synth_dispatch_host_fn_tests/dispatch_test.h"

#include "host_test.h"

namespace hostgen::synth_dispatch_host_fn_tests {

void emit_dispatch_test(RustWriter& out, std::string_view test_name, std::string_view function_name,
                        const ProtocolBounds* bounds, Writer calls) {
  emit<R"(
    #[test]
    fn #test_name() -> Result<(), HostError> {
        let wasm = #builder();
        let host = observe_host!(Host::test_host_with_recording_footprint());
        host.as_budget().reset_unlimited()?;
        #protocol_gate
        let contract_id_obj = host.register_test_contract_wasm(wasm.as_slice());
        #calls
        Ok(())
    }
  )">(
      out, "test_name"_h = ident(test_name), "builder"_h = builder(function_name),
      "protocol_gate"_h =
          [&](RustWriter& gate) {
            // Null bounds leave the slot empty, so the test has no early return.
            if (bounds) emit_protocol_gate(gate, *bounds);
          },
      "calls"_h = calls);
}

void emit_invalid_input_call(RustWriter& out, Writer args_statements) {
  emit<R"(
    #args_statements
    let args = host.add_host_object(args)?;
    let res = host.call(contract_id_obj, Symbol::try_from_small_str("test")?, args,);
    #invalid_input_assertion
  )">(out, "args_statements"_h = args_statements,
      "invalid_input_assertion"_h = invalid_input_assertion);
}

}  // namespace hostgen::synth_dispatch_host_fn_tests
