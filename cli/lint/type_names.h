// Type names that look misspelt: an argument or return type that is none
// of the host's value types, is written nowhere else in the description,
// and is within one edit (or letter case) of a name that is one of them or
// is used elsewhere. "U23Val" next to the hierarchy's "U32Val".
#pragma once

#include <string>
#include <vector>

#include "hostgen.h"

namespace hostgen::cli::lint {

struct TypeSuggestion {
  const Function* function;
  const Arg* arg;  // nullptr for the return type
  const std::string& text;
  const SourcePosition& at;
  // The names it is one edit from, in byte order; exactly one makes the
  // fix certain.
  std::vector<std::string> near;
};

// Every type text of `root` that looks misspelt, in file order.
std::vector<TypeSuggestion> misspelt_types(const Root& root);

}  // namespace hostgen::cli::lint
