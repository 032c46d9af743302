// The platform layer on POSIX systems (Linux, macOS, the BSDs).
#if !defined(_WIN32)

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace hostgen::platform {

namespace {

// strerror_r is the GNU one (gives the text) or the XSI one (fills the buffer).
[[maybe_unused]] const char* pick_strerror(const char* gnu, const char*) {
  // The GNU function may return a string of its own and leave the buffer untouched, so the buffer
  // is ignored. Overload resolution on the return type of strerror_r picks one of the two
  // functions, which leaves the other unused.
  return gnu;
}
// A nonzero result means there is no text, and the nullptr makes io_error_text fall back to
// "Unknown error N".
[[maybe_unused]] const char* pick_strerror(int xsi, const char* buf) {
  return xsi == 0 ? buf : nullptr;
}

}  // namespace

std::string io_error_text(ErrorCode code) {
  char buf[256] = {};
  const char* text = pick_strerror(::strerror_r(code, buf, sizeof buf), buf);
  std::string out = text != nullptr ? text : "Unknown error " + std::to_string(code);
  out += " (os error ";
  out += std::to_string(code);
  out += ")";
  return out;
}

ErrorCode directory_read_error() {
  return EISDIR;
}

// The source is left with -1, so each descriptor has one owner and is closed once.
ReadableFile::ReadableFile(ReadableFile&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)), kind_(other.kind_), size_(other.size_) {}

ReadableFile& ReadableFile::operator=(ReadableFile&& other) noexcept {
  // Without this test a self-move would close the descriptor and then keep its number.
  if (this != &other) {
    if (handle_ >= 0) ::close(static_cast<int>(handle_));
    handle_ = std::exchange(other.handle_, -1);
    kind_ = other.kind_;
    size_ = other.size_;
  }
  return *this;
}

ReadableFile::~ReadableFile() {
  // 0 is a valid descriptor; only a negative handle means there is nothing to close.
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

std::optional<std::size_t> ReadableFile::read(char* into, std::size_t capacity, ErrorCode& error) {
  // Some systems refuse single reads above INT_MAX bytes.
  if (capacity > INT_MAX) capacity = INT_MAX;
  // A read interrupted by a signal before any data arrived is repeated. A short count is returned
  // as it is, so callers must read on until they get 0.
  for (;;) {
    ssize_t n = ::read(static_cast<int>(handle_), into, capacity);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) {
      error = errno;
      return std::nullopt;
    }
  }
}

std::optional<std::size_t> ReadableFile::read_at(std::uint64_t offset, char* into,
                                                 std::size_t capacity, ErrorCode& error) const {
  if (capacity > INT_MAX) capacity = INT_MAX;
  // An offset beyond off_t would turn negative in the cast below. No file reaches that far, so it
  // is answered as the end of the file.
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return 0;
  for (;;) {
    // pread leaves the file position alone, which is why this method can be const.
    ssize_t n = ::pread(static_cast<int>(handle_), into, capacity, static_cast<off_t>(offset));
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) {
      error = errno;
      return std::nullopt;
    }
  }
}

OpenOutcome open_for_reading(const std::string& path) {
  OpenOutcome outcome;
  // O_NONBLOCK: opening a FIFO must not wait for a writer. It changes
  // nothing for regular files, which are all that is ever read.
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    outcome.error = errno;
    return outcome;
  }
  // The descriptor goes into its owner before anything else can fail, so the early return after
  // fstat closes it. That path copies errno first, because the close in the destructor may change
  // it.
  ReadableFile file;
  file.handle_ = fd;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    outcome.error = errno;
    return outcome;
  }
  if (S_ISREG(st.st_mode)) {
    file.kind_ = FileKind::Regular;
    // Directories and other kinds are still returned as open files with size 0; callers must look
    // at kind() before reading.
    file.size_ = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
  } else if (S_ISDIR(st.st_mode)) {
    file.kind_ = FileKind::Directory;
  }
  outcome.file = std::move(file);
  return outcome;
}

std::optional<std::string> environment_variable(const char* name) {
  // The value is copied because a later setenv or unsetenv may invalidate the pointer. A variable
  // set to nothing gives an empty string, not nullopt.
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

void set_environment_variable(const char* name, const std::optional<std::string>& value) {
  if (value) {
    ::setenv(name, value->c_str(), 1);
  } else {
    ::unsetenv(name);
  }
}

std::optional<std::string> current_directory() {
  std::vector<char> buf(256);
  // ERANGE means the buffer is too small, so it doubles, 256 to 512 to 1024, until the path and
  // its final NUL fit. Any other error gives nullopt.
  for (;;) {
    if (::getcwd(buf.data(), buf.size()) != nullptr) return std::string(buf.data());
    if (errno != ERANGE) return std::nullopt;
    buf.resize(buf.size() * 2);
  }
}

}  // namespace hostgen::platform

#endif
