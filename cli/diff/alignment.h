// How the functions of one module line up between two versions of a
// description: which function became which, and the edit script that turns
// the old list into the new one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "hostgen.h"

namespace hostgen::cli::diff {

// An index of no element: unmatched.
inline constexpr std::size_t kUnmatched = SIZE_MAX;

// Matches the unmatched elements of two lists by `key`, the k-th of a key
// among the old ones to the k-th of that key among the new ones;
// `old_to_new` and `new_to_old` hold kUnmatched where nothing is matched.
template <class T, class Key>
void match_by_key(const std::vector<T>& olds, const std::vector<T>& news,
                  std::vector<std::size_t>& old_to_new, std::vector<std::size_t>& new_to_old,
                  Key key) {
  struct Occurrences {
    std::vector<std::size_t> indices;
    std::size_t next = 0;
  };
  std::unordered_map<std::string_view, Occurrences> by_key;
  by_key.reserve(news.size());
  for (std::size_t j = 0; j < news.size(); ++j) {
    if (new_to_old[j] == kUnmatched) by_key[key(news[j])].indices.push_back(j);
  }
  for (std::size_t i = 0; i < olds.size(); ++i) {
    if (old_to_new[i] != kUnmatched) continue;
    auto it = by_key.find(key(olds[i]));
    if (it == by_key.end() || it->second.next == it->second.indices.size()) continue;
    const std::size_t j = it->second.indices[it->second.next++];
    old_to_new[i] = j;
    new_to_old[j] = i;
  }
}

// One step of the edit script, in the order of the new list. `old_index` and
// `new_index` are positions in the module (0-based); a step uses the ones its
// kind has.
struct Step {
  enum class Kind {
    Keep,     // the same function in both lists (by name, or renamed in place)
    Remove,   // only in the old list
    Insert,   // only in the new list
    MoveOut,  // where a moved function left the old list
    MoveIn,   // where a moved function entered the new list
  };
  Kind kind;
  std::size_t old_index = 0;
  std::size_t new_index = 0;
};

// Matches the functions of two versions of a module:
//   1. by name, the k-th function of a name to the k-th of the same name;
//   2. the longest run of name matches that keeps its order stays in place
//      (a longest increasing subsequence); the other name matches moved;
//   3. between two functions that stayed, the functions matched by nothing
//      are paired in order as renamed (and stay in place too).
// What remains is removed or inserted. The script lists every old and every
// new function exactly once (a moved one twice: out and in), keeps in
// increasing order of both indices. O((n + m) log(n + m)) for lists of n and
// m functions.
//
// Example: old [a, b, c], new [a, x, b, c] gives Keep(0,0), Insert(1),
// Keep(1,2), Keep(2,3).
std::vector<Step> align_functions(const std::vector<Function>& old_functions,
                                  const std::vector<Function>& new_functions);

}  // namespace hostgen::cli::diff
