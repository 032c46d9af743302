// Description texts as JSON strings.
#pragma once

#include <string>
#include <string_view>

#include "hidden_characters.h"

namespace hostgen::cli {

// Appends `text` as a JSON string literal, quotes included; bytes that are
// not UTF-8 become U+FFFD, so the JSON stays valid.
void append_json_string(std::string& out, std::string_view text);

}  // namespace hostgen::cli
