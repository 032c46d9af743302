// Which functions the dispatch tests test, and the protocol gate of a test.
#pragma once

#include <cstdint>

#include "description.h"
#include "protocol_version.h"
#include "tokens/rust_writer.h"
#include "tokens/token.h"

namespace hostgen::synth_dispatch_host_fn_tests {

// True when the function is available at kSupportedProtocolVersion. Absent
// bounds are open; a bound equal to the version is inside.
//
// Example: min 22 gives false; max 20 gives false; min 0, max 30 gives true.
bool check_function_protocol_is_in_range(const Function& function);

// A function's protocol bounds as its tests' gate compares them: 0 and
// kSupportedProtocolVersion where absent.
struct ProtocolBounds {
  std::uint32_t min;
  std::uint32_t max;
  explicit ProtocolBounds(const Function& function);
};

// The statements that end a test early, as passed, when the host's protocol
// version is outside the function's bounds:
//
//   let proto = host.get_ledger_protocol_version()?;
//   if proto < 0u32 || proto > 21u32 { return Ok(()); }
void emit_protocol_gate(RustWriter& out, const ProtocolBounds& bounds);

}  // namespace hostgen::synth_dispatch_host_fn_tests
