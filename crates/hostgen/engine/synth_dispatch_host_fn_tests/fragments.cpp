/*
 * Appends the parts of a dispatch test to a token stream, one function per part. The parts depend
 * on each other through generated local names: the preamble defines `wasm` and `host`, the
 * registration turns `wasm` into `contract_id_obj`, and the call uses both `host` and
 * `contract_id_obj` along with `args`. They must therefore be appended in that order.
 */
#include "synth_dispatch_host_fn_tests/fragments.h"

#include "synth_dispatch_host_fn_tests/protocol.h"
#include "tokens/template.h"

namespace hostgen::synth_dispatch_host_fn_tests {

void emit_test_fn(TokenStream& out, Ident name, TokenStream&& body) {
  emit<R"(
    #[test]
    fn #test_name() -> Result<(), HostError> { #body }
  )">(out, "test_name"_h = std::move(name), "body"_h = std::move(body));
}

void emit_host_preamble(TokenStream& out, Ident builder) {
  emit<R"(
    let wasm = #builder();
    let host = observe_host!(Host::test_host_with_recording_footprint());
    host.as_budget().reset_unlimited()?;
  )">(out, "builder"_h = std::move(builder));
}

void emit_protocol_gate(TokenStream& out, const Function& function) {
  // An absent minimum becomes 0, which no unsigned version is below, so that half of the condition
  // never holds.
  const std::uint32_t min = function.min_supported_protocol.value_or(0);
  const std::uint32_t max = function.max_supported_protocol.value_or(CURRENT_PROTOCOL_VERSION);
  emit<R"(
    let proto = host.get_ledger_protocol_version()?;
    if proto < #min_protocol || proto > #max_protocol { return Ok(()); }
  )">(out, "min_protocol"_h = Literal::u32_suffixed(min),
      "max_protocol"_h = Literal::u32_suffixed(max));
}

void emit_contract_registration(TokenStream& out) {
  emit<R"(
    let contract_id_obj = host.register_test_contract_wasm(wasm.as_slice());
  )">(out);
}

void emit_args_vector(TokenStream& out, TokenStream&& args) {
  emit<R"(
    let args = HostVec::from_vec(vec![#args])?;
  )">(out, "args"_h = std::move(args));
}

void emit_call_and_check(TokenStream& out) {
  // The second `let args` shadows the vector with its host object, so a repeated call needs a
  // fresh argument vector before it.
  emit<R"(
    let args = host.add_host_object(args)?;
    let res = host.call(contract_id_obj, Symbol::try_from_small_str("test")?, args,);
    assert!(HostError::result_matches_err(res, (ScErrorType::Value, ScErrorCode::InvalidInput)));
  )">(out);
}

void emit_test_result(TokenStream& out) {
  emit<R"(
    Ok(())
  )">(out);
}

void begin_list_item(TokenStream& list) {
  // Items A and B give `A, B` without a trailing comma; the list must start empty, since any token
  // already there counts as an item.
  if (!list.empty()) list.push(Punct(','));
}

}  // namespace hostgen::synth_dispatch_host_fn_tests
