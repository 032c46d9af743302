// Invalid-object-handle dispatch tests.
#pragma once

#include "tokens/token.h"

namespace hostgen::synth_dispatch_host_fn_tests {

// The two fixed tests of recover_key_ecdsa_secp256k1, which the generic rule
// skips: an invalid message-digest handle next to a real 64-byte signature,
// and an invalid signature handle next to a real digest. Reads nothing.
TokenStream generate_invalid_obj_call_for_special_cases();

}  // namespace hostgen::synth_dispatch_host_fn_tests
