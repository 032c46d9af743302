// The ledger protocol version the engine supports: the only one the metadata
// macro accepts, and the one the dispatch tests run at.
#pragma once

#include <cstdint>

namespace hostgen {

inline constexpr std::uint32_t kSupportedProtocolVersion = 21;

}  // namespace hostgen
