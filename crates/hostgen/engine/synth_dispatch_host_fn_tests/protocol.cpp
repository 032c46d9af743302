/*
 * Applies a function's protocol bounds at two moments: when tests are generated, against the fixed
 * supported version, to leave functions out, and when a test runs, against the version its host
 * reports.
 */
#include "synth_dispatch_host_fn_tests/protocol.h"

#include <optional>

#include "tokens/template.h"

namespace hostgen::synth_dispatch_host_fn_tests {

bool check_function_protocol_is_in_range(const Function& function) {
  if (function.min_supported_protocol &&
      *function.min_supported_protocol > kSupportedProtocolVersion)
    return false;
  if (function.max_supported_protocol &&
      *function.max_supported_protocol < kSupportedProtocolVersion)
    return false;
  return true;
}

ProtocolBounds::ProtocolBounds(const Function& function)
    : min(function.min_supported_protocol.value_or(0)),
      max(function.max_supported_protocol.value_or(kSupportedProtocolVersion)) {}

void emit_protocol_gate(RustWriter& out, const ProtocolBounds& bounds) {
  // Both comparisons are strict, so the bounds themselves are inside: with min 20 and max 21, the
  // test goes on at 20 and 21 and returns early at 19.
  emit<R"(
    let proto = host.get_ledger_protocol_version()?;
    if proto < #min_protocol || proto > #max_protocol { return Ok(()); }
  )">(out, "min_protocol"_h = u32_literal(bounds.min), "max_protocol"_h = u32_literal(bounds.max));
}

}  // namespace hostgen::synth_dispatch_host_fn_tests
