// The known name that an unknown one most likely misspells, and whether
// that guess is the only one as good: a fix is applied only then.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace hostgen::cli::fix {

// Edit distance with adjacent transpositions (optimal string alignment),
// counted in bytes.
std::size_t edit_distance(std::string_view a, std::string_view b);

struct Nearest {
  // The best candidate ("" when none is close enough).
  std::string_view name;
  // No other candidate is as close: the guess is certain enough to apply.
  bool unique = false;
  // Every candidate as close as the best, in the candidates' order.
  std::vector<std::string_view> ties;
};

// A candidate equal to `name` but for letter case wins outright (unique
// when only one is); otherwise the candidates within `max_distance` edits,
// the nearest first. A name among the candidates has no nearest.
//   nearest("dcos", {"docs", "name"}, 1)      -> "docs", unique
//   nearest("X32Val", {"I32Val", "U32Val"}, 1) -> "I32Val", not unique
Nearest nearest(std::string_view name, const std::vector<std::string_view>& candidates,
                std::size_t max_distance);

}  // namespace hostgen::cli::fix
