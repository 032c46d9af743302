/*
 * Ranks candidates in two steps: those equal but for letter case, and only when there are none,
 * those within the allowed edit distance. Both steps fill `ties`, from which the best name and its
 * uniqueness are read at the end.
 */
#include "fix/nearest.h"

#include <algorithm>
#include <cctype>

namespace hostgen::cli::fix {

std::size_t edit_distance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> before(b.size() + 1), previous(b.size() + 1), current(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) previous[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    current[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
      // Two swapped neighbours cost one edit, counted from two rows back: "dcos" and "docs" are at
      // distance 1, where substitutions alone would give 2.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        current[j] = std::min(current[j], before[j - 2] + 1);
      }
    }
    // After both swaps `previous` is the row just finished, `before` the one ahead of it, and
    // `current` an old row to overwrite. The result is therefore read from `previous`.
    std::swap(before, previous);
    std::swap(previous, current);
  }
  return previous[b.size()];
}

namespace {

bool same_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

Nearest nearest(std::string_view name, const std::vector<std::string_view>& candidates,
                std::size_t max_distance) {
  Nearest out;
  if (std::find(candidates.begin(), candidates.end(), name) != candidates.end()) return out;
  for (std::string_view c : candidates) {
    if (same_ignoring_case(c, name)) out.ties.push_back(c);
  }
  if (out.ties.empty()) {
    // Names far longer than any candidate cannot be near one: skip the
    // quadratic distance for them.
    std::size_t best = max_distance + 1;
    for (std::string_view c : candidates) {
      // The larger length comes first because the sizes are unsigned and a negative difference
      // would wrap.
      const std::size_t gap =
          c.size() > name.size() ? c.size() - name.size() : name.size() - c.size();
      if (gap > max_distance) continue;
      const std::size_t d = edit_distance(name, c);
      if (d > max_distance) continue;
      if (d < best) {
        best = d;
        out.ties.assign(1, c);
      } else if (d == best) {
        out.ties.push_back(c);
      }
    }
  }
  if (!out.ties.empty()) {
    out.name = out.ties.front();
    out.unique = out.ties.size() == 1;
  }
  return out;
}

}  // namespace hostgen::cli::fix
