#include "whole_file.h"

#include <cstdint>
#include <new>
#include <stdexcept>

#include "platform/platform.h"

namespace hostgen {

namespace {

constexpr std::size_t kFirstChunk = 64 * 1024;
// 4 EiB: more than any address space in use maps.
constexpr std::uint64_t kBeyondMemory = std::uint64_t{1} << 62;

WholeFile failed(WholeFile::Status status, std::string error) {
  WholeFile out;
  out.status = status;
  out.error = std::move(error);
  return out;
}

// Reads until the end of the file into `out` from `length` on, growing `out`
// when the file is longer than its size said. Gives 0 or the read's error.
platform::ErrorCode read_rest(platform::ReadableFile& file, std::string& out, std::size_t& length) {
  for (;;) {
    if (length == out.size()) out.resize(out.size() < kFirstChunk ? kFirstChunk : out.size() * 2);
    platform::ErrorCode error = 0;
    std::optional<std::size_t> n = file.read(out.data() + length, out.size() - length, error);
    if (!n) return error;
    if (*n == 0) return 0;
    length += *n;
  }
}

}  // namespace

WholeFile read_whole_file(const std::string& path, bool (*worth_reading_on)(std::string_view)) {
  using Status = WholeFile::Status;
  if (path.find('\0') != std::string::npos) {
    return failed(Status::OpenFailed, "file name contained an unexpected NUL byte");
  }
  platform::OpenOutcome opened = platform::open_for_reading(path);
  if (!opened.file) return failed(Status::OpenFailed, platform::io_error_text(opened.error));
  platform::ReadableFile& file = *opened.file;
  switch (file.kind()) {
    case platform::FileKind::Regular:
      break;
    case platform::FileKind::Directory:
      return failed(Status::ReadFailed, platform::io_error_text(platform::directory_read_error()));
    case platform::FileKind::Other:
      return failed(Status::OpenFailed, "not a regular file");
  }

  WholeFile out;
  std::string& content = out.content;
  // One byte beyond the size, so that the read that finds the end needs no
  // growth. A size no memory can hold is refused before anything is read;
  // the bound is the same with every standard library.
  std::uint64_t size = file.size();
  if (size >= kBeyondMemory || size >= content.max_size()) {
    return failed(Status::OpenFailed, "out of memory");
  }
  std::size_t whole = static_cast<std::size_t>(size) + 1;
  try {
    content.resize(whole < kFirstChunk ? whole : kFirstChunk);
    std::size_t length = 0;
    // The first chunk: enough to tell whether the rest is worth reading.
    while (length < content.size()) {
      platform::ErrorCode error = 0;
      std::optional<std::size_t> n =
          file.read(content.data() + length, content.size() - length, error);
      if (!n) return failed(Status::ReadFailed, platform::io_error_text(error));
      if (*n == 0) break;
      length += *n;
    }
    if (length == content.size() && !worth_reading_on(std::string_view(content.data(), length))) {
      content.resize(length);
      out.status = Status::StoppedEarly;
      return out;
    }
    if (length == content.size()) {
      if (content.size() < whole) content.resize(whole);
      if (platform::ErrorCode error = read_rest(file, content, length)) {
        return failed(Status::ReadFailed, platform::io_error_text(error));
      }
    }
    content.resize(length);
  } catch (const std::bad_alloc&) {
    return failed(Status::OpenFailed, "out of memory");
  } catch (const std::length_error&) {
    return failed(Status::OpenFailed, "out of memory");
  }
  out.status = Status::Read;
  return out;
}

}  // namespace hostgen
