// The platform layer on POSIX systems (Linux, macOS, the BSDs).
#if !defined(_WIN32)

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

// POSIX leaves it to the program to declare this variable; run_process hands it to the child as
// its environment.
extern char** environ;

#include "platform/platform.h"

namespace hostgen::platform {

namespace {

// strerror_r is the GNU one (gives the text) or the XSI one (fills the buffer).
[[maybe_unused]] const char* pick_strerror(const char* gnu, const char*) {
  return gnu;
}
[[maybe_unused]] const char* pick_strerror(int xsi, const char* buf) {
  // The XSI form returns nonzero when it has no text; the null sends io_error_text to its "Unknown
  // error N" fallback. Overload resolution on strerror_r's return type picks between the two
  // functions, so no feature macro has to be tested.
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

// The source is left with -1, so its destructor closes nothing and the descriptor keeps exactly
// one owner.
ReadableFile::ReadableFile(ReadableFile&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)), kind_(other.kind_), size_(other.size_) {}

ReadableFile& ReadableFile::operator=(ReadableFile&& other) noexcept {
  if (this != &other) {
    // The descriptor held so far is closed before it is overwritten, or it would leak. The
    // self-assignment test above keeps this from closing the very descriptor being moved.
    if (handle_ >= 0) ::close(static_cast<int>(handle_));
    handle_ = std::exchange(other.handle_, -1);
    kind_ = other.kind_;
    size_ = other.size_;
  }
  return *this;
}

ReadableFile::~ReadableFile() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

std::optional<std::size_t> ReadableFile::read(char* into, std::size_t capacity, ErrorCode& error) {
  // Some systems refuse single reads above INT_MAX bytes.
  if (capacity > INT_MAX) capacity = INT_MAX;
  for (;;) {
    ssize_t n = ::read(static_cast<int>(handle_), into, capacity);
    if (n >= 0) return static_cast<std::size_t>(n);
    // A signal that arrives before any data was read gives EINTR, which is no failure of the file,
    // so the read is tried again.
    if (errno != EINTR) {
      error = errno;
      return std::nullopt;
    }
  }
}

std::optional<std::size_t> ReadableFile::read_at(std::uint64_t offset, char* into,
                                                 std::size_t capacity, ErrorCode& error) const {
  if (capacity > INT_MAX) capacity = INT_MAX;
  // No file reaches past the largest off_t, so such an offset reads as the end of the file.
  // Without this the cast below could turn it into a negative offset.
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return 0;
  for (;;) {
    // pread takes its own offset and leaves the descriptor's position alone, which is why this
    // method can be const.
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
  // The descriptor gets its owner before anything else can fail, so the early return after fstat
  // closes it.
  ReadableFile file;
  file.handle_ = fd;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    outcome.error = errno;
    return outcome;
  }
  if (S_ISREG(st.st_mode)) {
    file.kind_ = FileKind::Regular;
    // st_size is signed; a negative value would become a huge unsigned size. What is neither a
    // regular file nor a directory keeps the defaults, kind Other and size 0.
    file.size_ = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
  } else if (S_ISDIR(st.st_mode)) {
    file.kind_ = FileKind::Directory;
  }
  outcome.file = std::move(file);
  return outcome;
}

std::optional<std::string> environment_variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  // The value is copied because a later setenv or unsetenv may invalidate the pointer getenv gave.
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
  for (;;) {
    if (::getcwd(buf.data(), buf.size()) != nullptr) return std::string(buf.data());
    // ERANGE means that the buffer is too small, so it doubles (256, 512, 1024 bytes and so on)
    // until the path fits. Other errors end the search.
    if (errno != ERANGE) return std::nullopt;
    buf.resize(buf.size() * 2);
  }
}

std::optional<FileIdentity> file_identity(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

namespace {

// Writes all of `bytes` to `fd`, after short writes and interruptions too.
ErrorCode write_whole(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    std::size_t chunk = bytes.size() > INT_MAX ? INT_MAX : bytes.size();
    ssize_t n = ::write(fd, bytes.data(), chunk);
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n == 0) {
      // A write that takes nothing and reports no error would repeat forever, so it counts as an
      // I/O error.
      return EIO;
    } else if (errno != EINTR) {
      return errno;
    }
  }
  return 0;
}

ErrorCode close_checked(int fd) {
  // After EINTR the descriptor is closed all the same (Linux, the BSDs).
  return ::close(fd) == 0 || errno == EINTR ? 0 : errno;
}

// A name for a temporary beside `target`: ".NAME.PID-N.tmp" in its directory.
std::string temporary_beside(const std::string& target) {
  // The process id keeps names of different processes apart, the atomic counter those of calls and
  // threads within one. For process 4242 the first temporary of "out/a.rs" is
  // "out/.a.rs.4242-0.tmp".
  static std::atomic<unsigned> counter{0};
  const std::size_t slash = target.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  return dir + "." + name + "." + std::to_string(::getpid()) + "-" +
         std::to_string(counter.fetch_add(1)) + ".tmp";
}

// A pipe whose ends are closed in programs this one starts (pipe2 is not
// everywhere).
int make_pipe(int ends[2]) {
  if (::pipe(ends) != 0) return errno;
  ::fcntl(ends[0], F_SETFD, FD_CLOEXEC);
  ::fcntl(ends[1], F_SETFD, FD_CLOEXEC);
  return 0;
}

}  // namespace

ErrorCode replace_file(const std::string& path, std::string_view bytes) {
  std::string target = path;
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    // Replace what the link points at; a dangling link is written through.
    if (char* real = ::realpath(path.c_str(), nullptr)) {
      target = real;
      std::free(real);
    }
  }
  // This refills `st` with what the target is, following links; the tests below and the permission
  // bits copied later depend on it, not on the lstat result above.
  const bool exists = ::stat(target.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) return EISDIR;
  if (exists && !S_ISREG(st.st_mode)) {
    int fd;
    do {
      fd = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return errno;
    ErrorCode err = write_whole(fd, bytes);
    ErrorCode closed = close_checked(fd);
    return err != 0 ? err : closed;
  }
  std::string temporary;
  int fd = -1;
  // O_EXCL makes the open fail if the name is taken, so a file that is already there is never
  // overwritten. Each attempt gets a fresh name from the counter, and after 100 the call gives up.
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = temporary_beside(target);
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0 && errno != EEXIST && errno != EINTR) return errno;
  }
  if (fd < 0) return EEXIST;
  ErrorCode err = 0;
  // The mode given to open is cut down by the umask, whereas fchmod sets the bits exactly, so the
  // old file's permissions carry over. A new file keeps 0666 less the umask.
  if (exists && ::fchmod(fd, st.st_mode & 07777) != 0) err = errno;
  if (err == 0) err = write_whole(fd, bytes);
  // The data must be on the disk before the rename; otherwise a crash could leave the final name
  // on a file whose content was never stored. Each step runs only if `err` is still 0, so the
  // first error is the one returned.
  if (err == 0 && ::fsync(fd) != 0) err = errno;
  ErrorCode closed = close_checked(fd);
  if (err == 0) err = closed;
  if (err == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) err = errno;
  if (err != 0) ::unlink(temporary.c_str());
  return err;
}

std::optional<ProcessOutcome> run_process(const std::vector<std::string>& argv, ErrorCode& error) {
  if (argv.empty()) {
    error = EINVAL;
    return std::nullopt;
  }
  std::vector<char*> args;
  // posix_spawnp wants non-const pointers but does not write through them. They point into the
  // strings of `argv`, which outlive the call.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  int out_pipe[2], err_pipe[2];
  if ((error = make_pipe(out_pipe)) != 0) return std::nullopt;
  if ((error = make_pipe(err_pipe)) != 0) {
    ::close(out_pipe[0]);
    ::close(out_pipe[1]);
    return std::nullopt;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // Copies made by dup2 do not inherit close-on-exec, so the program keeps descriptors 1 and 2
  // while the original pipe ends close when it starts.
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
  pid_t pid = 0;
  int spawned = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  // The parent's copies of the write ends must be closed next: while one is open, the pipes never
  // report their end and the loop below would not finish.
  posix_spawn_file_actions_destroy(&actions);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  if (spawned != 0) {
    ::close(out_pipe[0]);
    ::close(err_pipe[0]);
    // posix_spawnp returns the error number itself and need not set errno.
    error = spawned;
    return std::nullopt;
  }
  // Both pipes are read as they fill, so that neither blocks the program.
  ProcessOutcome outcome;
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* into[2] = {&outcome.out, &outcome.err};
  int open_pipes = 2;
  char buf[64 * 1024];
  while (open_pipes > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      // poll ignores entries with a negative descriptor and sets their revents to 0. Any nonzero
      // revents leads to a read, since a hang-up may come without POLLIN and the read then gives
      // the remaining data or 0.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        into[i]->append(buf, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        // The -1 marks the pipe as finished for poll and for the cleanup after the loop.
        fds[i].fd = -1;
        --open_pipes;
      }
    }
  }
  // Descriptors are left open here only when poll failed and broke off the loop.
  for (const pollfd& p : fds) {
    if (p.fd >= 0) ::close(p.fd);
  }
  int status = 0;
  // Waiting also releases the finished child's process entry. It comes after the pipes are
  // drained, because a child blocked on a full pipe would never exit.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      error = errno;
      return std::nullopt;
    }
  }
  outcome.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

std::vector<std::string> command_line_arguments(int argc, char** argv) {
  // With argc 0 the range below would begin after its end.
  if (argc < 1) return {};
  return std::vector<std::string>(argv + 1, argv + argc);
}

}  // namespace hostgen::platform

#endif
