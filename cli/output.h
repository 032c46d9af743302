// The command's input and output through file descriptors, with every
// failure reported: a write that cannot complete is an error the caller
// sees, never lost output behind exit status 0.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace hostgen::cli {

// An operating-system error as the loader words it:
// "Broken pipe (os error 32)".
std::string os_error_text(int err);

// Makes sure descriptors 0, 1 and 2 are open, so that a file the command
// opens never lands on one of them. A closed one is filled with /dev/null
// opened the wrong way round (stdin write-only, stdout and stderr
// read-only), so reading stdin or writing stdout then fails with EBADF as it
// would have on the closed descriptor. On Windows all three are also put in
// binary mode, so that bytes pass as they are.
void occupy_closed_standard_descriptors();

// Writes all of `bytes` to `fd`: retries after EINTR, waits for the
// descriptor to take more after EAGAIN (a non-blocking pipe), and goes on
// after short writes. Gives 0, or the errno of the failure.
int write_all(int fd, std::string_view bytes);

// Reads `fd` to its end into `out` (retrying and waiting as write_all
// does). Gives 0, or the errno of the failure. Throws std::bad_alloc when
// the text does not fit in memory.
int read_all(int fd, std::string& out);

// Reads up to `capacity` bytes of `fd` into `into` once some are there
// (retrying and waiting as write_all does). Gives their count, 0 at the end
// of input or on a failing read.
std::size_t read_some(int fd, char* into, std::size_t capacity);

// Thrown by Output when a write fails; `err` is the errno.
struct WriteFailed {
  int err;
};

// A buffered writer to one descriptor. Throws WriteFailed from write() or
// flush() on the first failure, so that a producer stops as soon as its
// output cannot go anywhere.
class Output {
 public:
  explicit Output(int fd) : fd_(fd) {}
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  void write(std::string_view bytes);
  void flush();

 private:
  static constexpr std::size_t kBufferSize = 64 * 1024;
  int fd_;
  std::string buffer_;
};

// Writes a diagnostic or message to stderr; a failure there has nowhere to
// be reported and is ignored.
void write_stderr(std::string_view text);

}  // namespace hostgen::cli
