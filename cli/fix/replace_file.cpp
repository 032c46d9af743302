/*
 * Reads regular files whole, and writes a fixed text back only after a second read gives the same
 * bytes as the original. Both functions return an empty string for success and an error text
 * otherwise.
 */
#include "fix/replace_file.h"

#include <optional>

#include "file_output.h"
#include "platform/platform.h"

namespace hostgen::cli::fix {

std::string read_file(const std::string& path, std::string& out) {
  platform::OpenOutcome opened = platform::open_for_reading(path);
  if (!opened.file) return platform::io_error_text(opened.error);
  if (opened.file->kind() == platform::FileKind::Directory) {
    return platform::io_error_text(platform::directory_read_error());
  }
  if (opened.file->kind() != platform::FileKind::Regular) return "not a regular file";
  out.clear();
  char buffer[64 * 1024];
  while (true) {
    platform::ErrorCode error = 0;
    std::optional<std::size_t> n = opened.file->read(buffer, sizeof buffer, error);
    if (!n) return platform::io_error_text(error);
    // Zero bytes read means the end of the file. When a read fails midway instead, `out` is left
    // holding the part read so far.
    if (*n == 0) return {};
    out.append(buffer, *n);
  }
}

std::string write_if_unchanged(const std::string& path, std::string_view original,
                               std::string_view fixed) {
  std::string now;
  if (std::string err = read_file(path, now); !err.empty()) return err;
  if (now != original) return "it changed while it was being fixed; it was not written";
  if (std::optional<std::string> err = write_whole_file(path, fixed)) return *err;
  return {};
}

}  // namespace hostgen::cli::fix
