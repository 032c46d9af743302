// How the functions of one module line up between two versions of a
// description: which function became which, and the edit script that turns
// the old list into the new one.
#pragma once

#include <cstddef>
#include <vector>

#include "hostgen.h"

namespace hostgen::cli::diff {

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
