// What the engine needs from the operating system, behind one interface:
// reading one file, the current directory, one environment variable, and the
// text of an I/O error. One source file per platform implements it
// (posix.cpp, windows.cpp); the one that does not match the target compiles
// to nothing, so every build may compile both. No other engine file includes
// an operating-system header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace hostgen::platform {

// An operating-system error number: errno on POSIX, GetLastError() on Windows.
using ErrorCode = std::int32_t;

// The text of an I/O error as Rust's standard library displays it: the
// system's description of the code followed by " (os error N)".
//
//   io_error_text(2) -> "No such file or directory (os error 2)"             (glibc)
//   io_error_text(2) -> "The system cannot find the file specified. (os error 2)"  (Windows)
std::string io_error_text(ErrorCode code);

// The error reading a directory as a file gives: EISDIR on POSIX (whatever
// the system's read would do), ERROR_ACCESS_DENIED on Windows (which is what
// opening one there fails with).
ErrorCode directory_read_error();

// What an opened path turned out to be. Only regular files are read: a FIFO
// or a socket may block or never end, a device may never end.
enum class FileKind { Regular, Directory, Other };

struct OpenOutcome;
OpenOutcome open_for_reading(const std::string& path);

// A file open for reading; closed when destroyed. Move-only.
class ReadableFile {
 public:
  ReadableFile() = default;
  ReadableFile(ReadableFile&& other) noexcept;
  ReadableFile& operator=(ReadableFile&& other) noexcept;
  ReadableFile(const ReadableFile&) = delete;
  ReadableFile& operator=(const ReadableFile&) = delete;
  ~ReadableFile();

  FileKind kind() const { return kind_; }
  // The size the file system reports (regular files; 0 otherwise).
  std::uint64_t size() const { return size_; }

  // Reads up to `capacity` bytes at the current position into `into`. Gives
  // the count read (0 at the end of the file), or nothing with `error` set.
  std::optional<std::size_t> read(char* into, std::size_t capacity, ErrorCode& error);
  // The same at `offset`, for a regular file; what `read` continues from
  // afterwards is unspecified.
  std::optional<std::size_t> read_at(std::uint64_t offset, char* into, std::size_t capacity,
                                     ErrorCode& error) const;

 private:
  friend OpenOutcome open_for_reading(const std::string& path);
  std::intptr_t handle_ = -1;  // a file descriptor or a HANDLE
  FileKind kind_ = FileKind::Other;
  std::uint64_t size_ = 0;
};

struct OpenOutcome {
  std::optional<ReadableFile> file;  // absent when opening failed
  ErrorCode error = 0;
};

// Opens `path` (UTF-8 on Windows, where both "/" and "\" separate; any bytes
// but NUL on POSIX) for reading without waiting: a FIFO without a writer
// does not block the call. A path containing NUL is the caller's to refuse.
OpenOutcome open_for_reading(const std::string& path);

// The value of an environment variable, as bytes (POSIX) or as WTF-8 of its
// UTF-16 value (Windows, so an unpaired surrogate shows as invalid UTF-8).
// Absent when the variable is not set.
std::optional<std::string> environment_variable(const char* name);

// Sets an environment variable for this process and its children, or
// removes it (nullopt).
void set_environment_variable(const char* name, const std::optional<std::string>& value);

// The current working directory (UTF-8 on Windows); absent when it cannot
// be determined (removed, or not reachable).
std::optional<std::string> current_directory();

}  // namespace hostgen::platform
