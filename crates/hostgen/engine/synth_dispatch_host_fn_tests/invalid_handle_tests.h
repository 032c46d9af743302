// Invalid-object-handle dispatch tests.
#pragma once

#include <string_view>

#include "tokens/rust_writer.h"
#include "tokens/token.h"

namespace hostgen::synth_dispatch_host_fn_tests {

// The one function the generic rule skips; it gets the two fixed tests below.
inline constexpr std::string_view kSpecialCaseFunction = "recover_key_ecdsa_secp256k1";

// True for an argument type that names an object: one ending in "Object".
// Example: "BytesObject" gives true, "ObjectVal" false.
bool is_object_type(std::string_view type);

// The two fixed tests of recover_key_ecdsa_secp256k1, which the generic rule
// skips: an invalid message-digest handle next to a real 64-byte signature,
// and an invalid signature handle next to a real digest. Reads nothing.
void emit_invalid_obj_call_for_special_cases(RustWriter& out);

}  // namespace hostgen::synth_dispatch_host_fn_tests
