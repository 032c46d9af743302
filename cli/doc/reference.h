// What the reference page says about a description, whatever its format:
// anchors, signatures, protocol ranges, and the value types in use.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "hostgen.h"

namespace hostgen::cli::doc {

// A value type and how many functions name it (as an argument or return
// type; a function counts once per type).
struct TypeUse {
  std::string_view type;
  std::size_t functions = 0;
};

// Every type in use, most used first, ties by name.
std::vector<TypeUse> type_usage(const Root& root);

// Anchors, made only of [A-Za-z0-9_-] plus, in a function's, the one dot
// between its two exports; any other byte of a module export is written
// "~XX" (hex), so distinct exports never share an anchor.
//   function_anchor for export pair x._ -> "x._"; module_anchor -> "module-x"
std::string module_anchor(const Module& module);
std::string function_anchor(const Module& module, const Function& function);

// "fn obj_cmp(a: Val, b: Val) -> i64"
std::string signature(const Function& function);

// "protocols 20 to 22", "protocol 20 and later", "up to protocol 22",
// "every protocol".
std::string protocol_range(const Function& function);

// How many modules and functions a description has, and how many value
// types: the distinct texts among all argument and return types. The page
// and check's summary line show them.
struct Counts {
  std::size_t modules = 0, functions = 0, value_types = 0;
};
Counts count(const Root& root);

// "11 modules, 169 functions, 42 value types"
std::string counts(const Counts& c);

}  // namespace hostgen::cli::doc
