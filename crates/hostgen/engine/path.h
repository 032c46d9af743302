// Where a description named in a macro call is looked for.
#pragma once

#include <string>
#include <string_view>

namespace hostgen {

// Gives the path to open for the path text of a macro call. An absolute path
// (one that begins at "/") is returned unchanged and the environment is not
// consulted. A relative one is joined to the directory in CARGO_MANIFEST_DIR
// with one "/" between them (none added when the directory already ends in
// "/"; an empty directory leaves the path as it is).
//
//   abs_from_rel_to_manifest("/abs/env.json")  -> "/abs/env.json"
//   abs_from_rel_to_manifest("env.json")       -> "/pkg/env.json"
//                                                 (CARGO_MANIFEST_DIR=/pkg)
//
// Panics (throws Panic) with "CARGO_MANIFEST_DIR environment variable is
// required to be set: environment variable not found" when the variable is
// unset, and with "...: environment variable was not valid unicode: "
// followed by the value as Rust debug-prints an OsString when it is not UTF-8.
std::string abs_from_rel_to_manifest(std::string_view path);

}  // namespace hostgen
