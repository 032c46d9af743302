// Reading a description whole, and writing a fix back over it only if it
// still holds what the fix was made from.
#pragma once

#include <string>
#include <string_view>

namespace hostgen::cli::fix {

// Reads the regular file at `path` whole into `out`. Gives "" or what went
// wrong, e.g. "No such file or directory (os error 2)".
std::string read_file(const std::string& path, std::string& out);

// Replaces the file at `path` with `fixed` (in one step: write_whole_file)
// only if it still holds `original`, the bytes the fix was made from: an
// editor or a script that changed it meanwhile keeps its change. Gives ""
// or what went wrong.
std::string write_if_unchanged(const std::string& path, std::string_view original,
                               std::string_view fixed);

}  // namespace hostgen::cli::fix
