// Edits of a text as (byte range, replacement), applied together.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace hostgen::cli::fix {

struct Edit {
  std::size_t begin = 0, end = 0;  // the bytes [begin, end) replaced
  std::string replacement;
};

// `text` with every edit applied, edits given in any order, each range in
// the original text's offsets. An edit that overlaps one before it (by
// start) is dropped, and its index is appended to `dropped` when given.
std::string apply_edits(std::string_view text, std::vector<Edit> edits,
                        std::vector<std::size_t>* dropped = nullptr);

}  // namespace hostgen::cli::fix
