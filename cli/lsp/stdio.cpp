/*
 * Reads a descriptor through the C runtime on Windows and through POSIX calls elsewhere.
 */
#include "lsp/stdio.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#else
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace hostgen::cli::lsp {

#if defined(_WIN32)

void use_binary_stdio() {
  _setmode(0, _O_BINARY);
  _setmode(1, _O_BINARY);
}

std::size_t read_some(int fd, char* into, std::size_t capacity) {
  // `_read` gives its count as an int, so a request stops at 1 GiB to keep the result positive.
  const unsigned n = capacity > 1u << 30 ? 1u << 30 : static_cast<unsigned>(capacity);
  const int got = ::_read(fd, into, n);
  return got > 0 ? static_cast<std::size_t>(got) : 0;
}

#else

void use_binary_stdio() {}

std::size_t read_some(int fd, char* into, std::size_t capacity) {
  while (true) {
    const ssize_t n = ::read(fd, into, capacity);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      // Waits without a timeout instead of spinning; an interrupted wait goes back to read().
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, -1) < 0 && errno != EINTR) return 0;
      continue;
    }
    return 0;
  }
}

#endif

}  // namespace hostgen::cli::lsp
