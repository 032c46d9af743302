// The command's standard streams. The descriptor-level functions here are
// the POSIX ones; output_windows.cpp has the Windows ones.
#include "output.h"

#include <cstring>

#if !defined(_WIN32)

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <new>

namespace hostgen::cli {
namespace {

// Waits until `fd` is ready for `events`; gives 0 or an errno.
int wait_for(int fd, short events) {
  pollfd p{fd, events, 0};
  while (::poll(&p, 1, -1) < 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

}  // namespace

void occupy_closed_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open() takes the lowest free descriptor, which is `fd`.
    int opened = ::open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
}

int write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n == 0) return EIO;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (int err = wait_for(fd, POLLOUT)) return err;
      continue;
    }
    return errno;
  }
  return 0;
}

int read_all(int fd, std::string& out) {
  constexpr std::size_t kChunk = 64 * 1024;
  // A regular file says how much is coming: one allocation of that size.
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    auto size = static_cast<std::uintmax_t>(st.st_size);
    // A (sparse) file larger than any string is memory that cannot be had.
    if (size >= out.max_size() - out.size()) throw std::bad_alloc();
    out.reserve(out.size() + static_cast<std::size_t>(size) + 1);
  }
  while (true) {
    std::size_t have = out.size();
    if (out.capacity() - have < kChunk) out.reserve(std::max(2 * out.capacity(), have + kChunk));
    // Only the part a read can fill is made part of the string, so that
    // memory not yet read into is never touched.
    out.resize(have + std::min<std::size_t>(out.capacity() - have, 16 * kChunk));
    ssize_t n = ::read(fd, out.data() + have, out.size() - have);
    int err = n < 0 ? errno : 0;
    out.resize(have + (n > 0 ? static_cast<std::size_t>(n) : 0));
    if (n > 0) continue;
    if (n == 0) return 0;
    if (err == EINTR) continue;
    if (err == EAGAIN || err == EWOULDBLOCK) {
      if (int e = wait_for(fd, POLLIN)) return e;
      continue;
    }
    return err;
  }
}

std::size_t read_some(int fd, char* into, std::size_t capacity) {
  while (true) {
    const ssize_t n = ::read(fd, into, capacity);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno == EINTR) continue;
    if ((errno != EAGAIN && errno != EWOULDBLOCK) || wait_for(fd, POLLIN) != 0) return 0;
  }
}

}  // namespace hostgen::cli

#endif

namespace hostgen::cli {

std::string os_error_text(int err) {
  return std::string(std::strerror(err)) + " (os error " + std::to_string(err) + ")";
}

void Output::write(std::string_view bytes) {
  if (buffer_.size() + bytes.size() > kBufferSize) {
    flush();
    if (bytes.size() >= kBufferSize) {
      if (int err = write_all(fd_, bytes)) throw WriteFailed{err};
      return;
    }
  }
  buffer_.append(bytes);
}

void Output::flush() {
  if (buffer_.empty()) return;
  int err = write_all(fd_, buffer_);
  buffer_.clear();
  if (err != 0) throw WriteFailed{err};
}

void write_stderr(std::string_view text) {
  (void)write_all(2, text);
}

}  // namespace hostgen::cli
