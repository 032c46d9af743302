// Counts and lists worded for the command's messages and pages.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace hostgen::cli {

// `n` and the noun, plural but for one: "1 function", "3 functions".
std::string counted(std::size_t n, std::string_view noun);

// The items joined as a sentence does: "a", "a or b", "a, b or c" for the
// conjunction "or".
std::string listed(const std::vector<std::string>& items, std::string_view conjunction);

}  // namespace hostgen::cli
