// How `hostgen diff` lines up the functions of two versions of a module:
// old names and new names to the edit script, written "=i,j" (kept), "-i"
// (removed), "+j" (inserted), "<i" and ">j" (where a moved function left and
// where it arrived).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "diff/alignment.h"

namespace hostgen::cli::diff {
namespace {

std::vector<Function> named(const std::vector<std::string>& names) {
  std::vector<Function> functions;
  for (const std::string& n : names) {
    Function f;
    f.name = n;
    functions.push_back(f);
  }
  return functions;
}

std::string script_of(const std::vector<Step>& script) {
  std::string s;
  for (const Step& step : script) {
    if (!s.empty()) s += ' ';
    switch (step.kind) {
      case Step::Kind::Keep:
        s += "=" + std::to_string(step.old_index) + "," + std::to_string(step.new_index);
        break;
      case Step::Kind::Remove:
        s += "-" + std::to_string(step.old_index);
        break;
      case Step::Kind::Insert:
        s += "+" + std::to_string(step.new_index);
        break;
      case Step::Kind::MoveOut:
        s += "<" + std::to_string(step.old_index);
        break;
      case Step::Kind::MoveIn:
        s += ">" + std::to_string(step.new_index);
        break;
    }
  }
  return s;
}

TEST(DiffAlignment, ScriptsOfTypicalEdits) {
  struct Case {
    const char* what;
    std::vector<std::string> old_names, new_names;
    const char* script;
  };
  const std::vector<Case> cases = {
      {"unchanged", {"a", "b", "c"}, {"a", "b", "c"}, "=0,0 =1,1 =2,2"},
      {"inserted in the middle", {"a", "b", "c"}, {"a", "x", "b", "c"}, "=0,0 +1 =1,2 =2,3"},
      {"removed from the middle", {"a", "b", "c"}, {"a", "c"}, "=0,0 -1 =2,1"},
      {"appended", {"a"}, {"a", "b", "c"}, "=0,0 +1 +2"},
      {"all new", {}, {"a", "b"}, "+0 +1"},
      {"all gone", {"a", "b"}, {}, "-0 -1"},
      // Only the function out of order moves; the others stay.
      {"moved to the end", {"a", "b", "c", "d"}, {"b", "c", "d", "a"}, "<0 =1,0 =2,1 =3,2 >3"},
      {"moved to the front", {"a", "b", "c", "d"}, {"d", "a", "b", "c"}, ">0 =0,1 =1,2 =2,3 <3"},
      {"swapped", {"a", "b"}, {"b", "a"}, "<0 =1,0 >1"},
      {"reversed", {"a", "b", "c"}, {"c", "b", "a"}, "<0 <1 =2,0 >1 >2"},
      // Unmatched functions between two kept ones are renamed in order.
      {"renamed in place", {"a", "b", "c"}, {"a", "x", "c"}, "=0,0 =1,1 =2,2"},
      {"renamed behind an insertion", {"a", "b", "c"}, {"y", "a", "b2", "c"}, "+0 =0,1 =1,2 =2,3"},
      {"two removed, one renamed", {"a", "b", "c", "d"}, {"a", "x", "d"}, "=0,0 =1,1 -2 =3,2"},
      // The k-th function of a name matches the k-th of that name.
      {"repeated names", {"f", "f", "g"}, {"f", "g", "f"}, "=0,0 <1 =2,1 >2"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(script_of(align_functions(named(c.old_names), named(c.new_names))), c.script)
        << c.what;
  }
}

TEST(DiffAlignment, ListsEveryFunctionOnceAndKeepsInOrder) {
  // A shuffled module of 200 functions with some removed and some added.
  std::vector<std::string> old_names, new_names;
  for (int i = 0; i < 200; ++i) old_names.push_back("f" + std::to_string(i));
  for (int i = 0; i < 200; ++i) {
    const int k = (i * 37) % 200;
    if (k % 11 != 0) new_names.push_back("f" + std::to_string(k));
    if (i % 17 == 0) new_names.push_back("n" + std::to_string(i));
  }
  const std::vector<Step> script = align_functions(named(old_names), named(new_names));
  std::vector<int> old_seen(old_names.size()), new_seen(new_names.size());
  std::size_t last_old = 0, last_new = 0, keeps = 0;
  for (const Step& s : script) {
    const bool uses_old = s.kind != Step::Kind::Insert && s.kind != Step::Kind::MoveIn;
    const bool uses_new = s.kind != Step::Kind::Remove && s.kind != Step::Kind::MoveOut;
    if (uses_old) ++old_seen[s.old_index];
    if (uses_new) ++new_seen[s.new_index];
    if (s.kind == Step::Kind::Keep) {
      if (keeps++ > 0) {
        EXPECT_GT(s.old_index, last_old);
        EXPECT_GT(s.new_index, last_new);
      }
      last_old = s.old_index;
      last_new = s.new_index;
    }
    if (s.kind == Step::Kind::MoveOut || s.kind == Step::Kind::MoveIn) {
      EXPECT_EQ(old_names[s.old_index], new_names[s.new_index]);
    }
  }
  for (int n : old_seen) EXPECT_EQ(n, 1);
  for (int n : new_seen) EXPECT_EQ(n, 1);

  // As few moves as can be: the functions kept under their name are as many
  // as the longest run of common names in the same order (names are unique
  // here; quadratic reference).
  std::vector<std::size_t> new_index_of_old;
  for (const std::string& n : old_names) {
    for (std::size_t j = 0; j < new_names.size(); ++j) {
      if (new_names[j] == n) new_index_of_old.push_back(j);
    }
  }
  std::vector<std::size_t> longest(new_index_of_old.size(), 1);
  std::size_t best = 0;
  for (std::size_t a = 0; a < longest.size(); ++a) {
    for (std::size_t b = 0; b < a; ++b) {
      if (new_index_of_old[b] < new_index_of_old[a]) {
        longest[a] = std::max(longest[a], longest[b] + 1);
      }
    }
    best = std::max(best, longest[a]);
  }
  std::size_t kept_by_name = 0;
  for (const Step& s : script) {
    kept_by_name += s.kind == Step::Kind::Keep && old_names[s.old_index] == new_names[s.new_index];
  }
  EXPECT_EQ(kept_by_name, best);
  EXPECT_GT(best, 1u);
}

}  // namespace
}  // namespace hostgen::cli::diff
