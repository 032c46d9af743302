// What the engine and the command-line tool need from the operating system,
// behind one interface: reading one file, writing one whole, telling whether
// two paths name one file, running a program, the current directory, one
// environment variable, and the text of an I/O error. One source file per platform implements it
// (posix.cpp, windows.cpp); the one that does not match the target compiles
// to nothing, so every build may compile both. No other engine file includes
// an operating-system header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// What tells one file from every other on the machine: the device and the
// inode (POSIX), the volume serial number and the file index (Windows). Two
// paths with one identity name one file, whatever links lead there.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t file = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The identity of the file `path` names, symbolic links followed; absent
// when it cannot be had (nothing there, no permission).
std::optional<FileIdentity> file_identity(const std::string& path);

// Makes `bytes` the whole content of the file `path` without ever leaving it
// half-written: they go to a new temporary file beside it (same directory,
// so same file system), which is flushed to the disk and then renamed over
// `path`; on any failure the temporary is removed and `path` keeps what it
// had. A symbolic link stays a link: its target is replaced. A replaced file
// keeps its permission bits (POSIX). Something at `path` that is not a
// regular file (a device such as /dev/stdout or NUL, a FIFO) is written
// directly, as nothing could be renamed over it. Gives 0, or the error.
ErrorCode replace_file(const std::string& path, std::string_view bytes);

// What a program run by run_process did: its exit status (-1 when it did
// not exit by itself, such as killed by a signal) and what it wrote.
struct ProcessOutcome {
  int exit_status = -1;
  std::string out;  // its standard output
  std::string err;  // its standard error
};

// Runs the program `argv[0]` with the argument vector `argv` and waits for
// it. No shell is involved: each argument reaches the program as it is,
// whatever characters it holds. A name without a directory separator is
// looked up in PATH. Its standard input is empty; its standard output and
// error are collected. Absent, with `error` set, when it cannot be started
// (ENOENT or ERROR_FILE_NOT_FOUND: no such program).
std::optional<ProcessOutcome> run_process(const std::vector<std::string>& argv, ErrorCode& error);

// The program's arguments after its name, in UTF-8. On POSIX they are
// `argv[1..argc)` as they came; on Windows the narrow `argv` is in the
// console's code page, which cannot hold most characters, so they are
// split again from the wide command line (the C runtime's rules) and
// encoded as UTF-8 like every path the platform layer takes.
std::vector<std::string> command_line_arguments(int argc, char** argv);

}  // namespace hostgen::platform
