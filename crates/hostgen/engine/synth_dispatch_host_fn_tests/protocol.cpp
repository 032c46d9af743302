#include "synth_dispatch_host_fn_tests/protocol.h"

namespace hostgen::synth_dispatch_host_fn_tests {

bool check_function_protocol_is_in_range(const Function& function) {
  if (function.min_supported_protocol &&
      *function.min_supported_protocol > CURRENT_PROTOCOL_VERSION)
    return false;
  if (function.max_supported_protocol &&
      *function.max_supported_protocol < CURRENT_PROTOCOL_VERSION)
    return false;
  return true;
}

}  // namespace hostgen::synth_dispatch_host_fn_tests
