#include "alignment.h"

#include <algorithm>
#include <utility>

namespace hostgen::cli::diff {
namespace {

// The old indices of a longest run of matches whose new indices increase
// with the old ones (patience sorting with back links).
std::vector<std::size_t> longest_ordered_run(const std::vector<std::size_t>& old_to_new) {
  std::vector<std::size_t> matched;  // old indices that have a match, ascending
  for (std::size_t i = 0; i < old_to_new.size(); ++i) {
    if (old_to_new[i] != kUnmatched) matched.push_back(i);
  }
  // tails[k]: position in `matched` of the smallest possible last element of
  // an increasing run of length k + 1.
  std::vector<std::size_t> tails;
  std::vector<std::size_t> back(matched.size(), kUnmatched);
  for (std::size_t p = 0; p < matched.size(); ++p) {
    std::size_t j = old_to_new[matched[p]];
    auto it = std::lower_bound(tails.begin(), tails.end(), j, [&](std::size_t t, std::size_t v) {
      return old_to_new[matched[t]] < v;
    });
    if (it != tails.begin()) back[p] = *(it - 1);
    if (it == tails.end()) {
      tails.push_back(p);
    } else {
      *it = p;
    }
  }
  std::vector<std::size_t> run;
  for (std::size_t p = tails.empty() ? kUnmatched : tails.back(); p != kUnmatched; p = back[p]) {
    run.push_back(matched[p]);
  }
  std::reverse(run.begin(), run.end());
  return run;
}

}  // namespace

std::vector<Step> align_functions(const std::vector<Function>& old_functions,
                                  const std::vector<Function>& new_functions) {
  const std::size_t n = old_functions.size();
  const std::size_t m = new_functions.size();
  std::vector<std::size_t> old_to_new(n, kUnmatched), new_to_old(m, kUnmatched);
  match_by_key(old_functions, new_functions, old_to_new, new_to_old,
               [](const Function& f) -> const std::string& { return f.name; });

  // The functions that stay: the ordered run of name matches, then in every
  // gap between two of them the unmatched functions paired up in order.
  std::vector<std::pair<std::size_t, std::size_t>> keeps;
  {
    std::vector<std::size_t> run = longest_ordered_run(old_to_new);
    std::size_t prev_i = 0, prev_j = 0;
    std::vector<std::size_t> gap_old, gap_new;
    for (std::size_t r = 0; r <= run.size(); ++r) {
      const std::size_t i_end = r < run.size() ? run[r] : n;
      const std::size_t j_end = r < run.size() ? old_to_new[run[r]] : m;
      gap_old.clear();
      gap_new.clear();
      for (std::size_t i = prev_i; i < i_end; ++i) {
        if (old_to_new[i] == kUnmatched) gap_old.push_back(i);
      }
      for (std::size_t j = prev_j; j < j_end; ++j) {
        if (new_to_old[j] == kUnmatched) gap_new.push_back(j);
      }
      for (std::size_t k = 0; k < gap_old.size() && k < gap_new.size(); ++k) {
        old_to_new[gap_old[k]] = gap_new[k];
        new_to_old[gap_new[k]] = gap_old[k];
        keeps.emplace_back(gap_old[k], gap_new[k]);
      }
      if (r < run.size()) {
        keeps.emplace_back(i_end, j_end);
        prev_i = i_end + 1;
        prev_j = j_end + 1;
      }
    }
  }

  std::vector<Step> script;
  script.reserve(n + m);
  std::size_t i = 0, j = 0;
  const auto flush_to = [&](std::size_t i_end, std::size_t j_end) {
    for (; i < i_end; ++i) {
      script.push_back({old_to_new[i] == kUnmatched ? Step::Kind::Remove : Step::Kind::MoveOut, i,
                        old_to_new[i] == kUnmatched ? 0 : old_to_new[i]});
    }
    for (; j < j_end; ++j) {
      script.push_back({new_to_old[j] == kUnmatched ? Step::Kind::Insert : Step::Kind::MoveIn,
                        new_to_old[j] == kUnmatched ? 0 : new_to_old[j], j});
    }
  };
  for (const auto& [ki, kj] : keeps) {
    flush_to(ki, kj);
    script.push_back({Step::Kind::Keep, ki, kj});
    i = ki + 1;
    j = kj + 1;
  }
  flush_to(n, m);
  return script;
}

}  // namespace hostgen::cli::diff
