// Unicode Normalization Form C, the form in which the compiler compares
// identifiers: two names that differ as bytes but agree in NFC are one name.
#pragma once

#include <string>
#include <string_view>

namespace hostgen::cli::lint {

// The NFC form of UTF-8 `text` (canonical decomposition, canonical ordering
// of combining marks, canonical composition). Bytes that are not UTF-8 are
// kept as they are. Example: "e\u0301" (e + combining acute) gives "\u00e9".
std::string to_nfc(std::string_view text);

}  // namespace hostgen::cli::lint
