// SHA-256, for the hashes of the reference page's inline style and script
// that its content security policy allows (and nothing else).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace hostgen::cli::doc {

std::array<std::uint8_t, 32> sha256(std::string_view data);

// The digest in base64, as a content security policy source names it:
// sha256_base64("") == "47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU=".
std::string sha256_base64(std::string_view data);

}  // namespace hostgen::cli::doc
