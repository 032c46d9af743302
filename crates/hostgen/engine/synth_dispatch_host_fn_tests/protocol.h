// The protocol version the dispatch tests run at, and which functions they
// test.
#pragma once

#include <cstdint>

#include "description.h"

namespace hostgen::synth_dispatch_host_fn_tests {

// The protocol version a function must support to get dispatch tests, and
// the upper bound of a test's protocol gate when the function has none.
inline constexpr std::uint32_t CURRENT_PROTOCOL_VERSION = 21;

// True when the function is available at CURRENT_PROTOCOL_VERSION. Absent
// bounds are open; a bound equal to the version is inside.
//
// Example: min 22 gives false; max 20 gives false; min 0, max 30 gives true.
bool check_function_protocol_is_in_range(const Function& function);

}  // namespace hostgen::synth_dispatch_host_fn_tests
