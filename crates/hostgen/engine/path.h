// Where a description named in a macro call is looked for.
#pragma once

#include <string>
#include <string_view>

namespace hostgen {

// Gives the path to open for the path text of a macro call. An absolute path
// is returned unchanged and the environment is not consulted. A relative one
// is joined to the directory in CARGO_MANIFEST_DIR by the host's join rule
// (join_path below).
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

// The path rules of the two families of hosts, as Rust's std::path has them.
enum class PathStyle {
  Posix,    // "/" separates; absolute means beginning at "/"
  Windows,  // "/" and "\" separate; absolute means a prefix ("C:", "\\server\share",
            // "\\?\...") and a root ("C:\"); verbatim "\\?\" paths take only "\"
};

#if defined(_WIN32)
inline constexpr PathStyle kHostPathStyle = PathStyle::Windows;
#else
inline constexpr PathStyle kHostPathStyle = PathStyle::Posix;
#endif

// Whether `path` is absolute in `style`.
//   is_absolute_path("/a", Posix) -> true     is_absolute_path("C:\\a", Windows) -> true
//   is_absolute_path("\\a", Windows) -> false  is_absolute_path("C:a", Windows) -> false
bool is_absolute_path(std::string_view path, PathStyle style);

// `dir` joined with `path` as Rust's PathBuf::push does: an absolute `path`
// (or, on Windows, one with a prefix) replaces `dir`; on Windows one with a
// root but no prefix ("\x") keeps only `dir`'s prefix; otherwise one
// separator goes between them unless `dir` is empty or ends in one (or is a
// bare drive, "C:"). Under a verbatim "\\?\" prefix the components of `path`
// are appended with "\", "." dropped and ".." removing the last one.
//   join_path("/pkg", "env.json", Posix)            -> "/pkg/env.json"
//   join_path("C:\\pkg", "sub/env.json", Windows)   -> "C:\\pkg\\sub/env.json"
//   join_path("C:\\pkg", "\\env.json", Windows)     -> "C:\\env.json"
std::string join_path(std::string_view dir, std::string_view path, PathStyle style);

}  // namespace hostgen
