/*
 * Builds the edited text in one left-to-right pass over the edits sorted by start, copying the
 * untouched bytes between them.
 */
#include "fix/edits.h"

#include <algorithm>
#include <numeric>

namespace hostgen::cli::fix {

std::string apply_edits(std::string_view text, std::vector<Edit> edits,
                        std::vector<std::size_t>* dropped) {
  std::vector<std::size_t> order(edits.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return edits[a].begin < edits[b].begin; });
  std::string out;
  out.reserve(text.size());
  std::size_t copied = 0;
  for (std::size_t i : order) {
    const Edit& e = edits[i];
    // `copied` is the end of the last applied range: after [2, 5), an edit at 4 is dropped and one
    // at 5 is kept.
    if (e.begin < copied || e.end < e.begin || e.end > text.size()) {
      if (dropped != nullptr) dropped->push_back(i);
      continue;
    }
    out.append(text, copied, e.begin - copied);
    out += e.replacement;
    copied = e.end;
  }
  out.append(text, copied);
  return out;
}

}  // namespace hostgen::cli::fix
