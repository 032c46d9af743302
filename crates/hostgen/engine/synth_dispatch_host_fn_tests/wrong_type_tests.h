// The value-type hierarchy behind the wrong-argument-type tests.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "description.h"

namespace hostgen::synth_dispatch_host_fn_tests {

// Names ordered byte-wise ("I256Val" before "I32Val"); the order of the
// emitted tests and of their blocks follows it.
using NameSet = std::set<std::string>;
using RelationMap = std::map<std::string, NameSet>;

// Adds to `out` every name reachable from `node` through `relation`, not
// `node` itself. Keeps no visited set: the relation must have no cycles.
//
// Example: with {Val: {Symbol}, Symbol: {SymbolSmall}}, dfs from "Val" adds
// "Symbol" and "SymbolSmall".
void dfs(const RelationMap& relation, const std::string& node, NameSet& out);

// The host's value types and how they nest: (supertype, subtype) rows.
struct TypeHierarchy {
  NameSet types;           // every name of either column
  RelationMap subtypes;    // supertype -> all its descendants
  RelationMap supertypes;  // subtype -> all its ancestors

  static const TypeHierarchy& get();

  // The names of `types` that are neither `type` nor one of its ancestors
  // or descendants, in set order. Only meaningful for a name of `types`.
  std::vector<std::string_view> wrong_types_of(const std::string& type) const;
};

// One wrong-type test: the hierarchy type it is for, the argument that
// carries it (the first in-range function, in description order, taking the
// type, at its first such position) and the test's name.
struct WrongTypeTest {
  std::string type;
  const Function* carrier;  // points into the Root planned for
  std::size_t position;
  std::string name;
};

// The wrong-type tests of a description, in the order they are emitted
// (ascending type). A function's first test is named
// "dispatch_with_wrong_arg_type_" + its name, a later one also after its
// type; a name that another function's test took gets the type (again), then
// a number, until it is free.
//
// Example: f(U32Val, VecObject) gives `dispatch_with_wrong_arg_type_f` for
// U32Val and `dispatch_with_wrong_arg_type_f_VecObject` for VecObject.
std::vector<WrongTypeTest> plan_wrong_type_tests(const Root& root);

}  // namespace hostgen::synth_dispatch_host_fn_tests
