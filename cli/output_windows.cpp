// The descriptor-level functions of output.h on Windows, through the C
// runtime's descriptors; the POSIX ones are in output.cpp.
#include "output.h"

#if defined(_WIN32)

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>

namespace hostgen::cli {

void occupy_closed_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::_get_osfhandle(fd) == -1) {
      int opened = ::_open("NUL", fd == 0 ? _O_WRONLY : _O_RDONLY);
      if (opened >= 0 && opened != fd) {
        ::_dup2(opened, fd);
        ::_close(opened);
      }
    }
    // Bytes pass as they are: no "\n" to "\r\n" on the way out, no "\r\n"
    // to "\n" and no stop at ^Z on the way in.
    ::_setmode(fd, _O_BINARY);
  }
}

int write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    unsigned chunk = static_cast<unsigned>(std::min<std::size_t>(bytes.size(), INT_MAX));
    int n = ::_write(fd, bytes.data(), chunk);
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n == 0) return EIO;
    if (errno == EINTR) continue;
    return errno;
  }
  return 0;
}

int read_all(int fd, std::string& out) {
  constexpr std::size_t kChunk = 64 * 1024;
  while (true) {
    std::size_t have = out.size();
    out.resize(have + kChunk);
    int n = ::_read(fd, out.data() + have, static_cast<unsigned>(kChunk));
    int err = n < 0 ? errno : 0;
    out.resize(have + (n > 0 ? static_cast<std::size_t>(n) : 0));
    if (n > 0) continue;
    if (n == 0) return 0;
    if (err == EINTR) continue;
    return err;
  }
}

std::size_t read_some(int fd, char* into, std::size_t capacity) {
  const int got =
      ::_read(fd, into, static_cast<unsigned>(std::min<std::size_t>(capacity, 1u << 30)));
  return got > 0 ? static_cast<std::size_t>(got) : 0;
}

}  // namespace hostgen::cli

#endif
