// Which host functions get a preloaded-memory module builder.
#pragma once

#include <string_view>

namespace hostgen::synth_linear_memory_tests {

// True for a function whose name contains "_linear_memory" anywhere (exact,
// case-sensitive). Example: "bytes_copy_to_linear_memory" gives true,
// "linear_memory_size" false.
bool has_preloaded_memory_builder(std::string_view function_name);

}  // namespace hostgen::synth_linear_memory_tests
