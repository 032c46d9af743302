#include "whole_file.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

#include "platform/platform.h"

namespace hostgen {

void FileBytes::reserve(std::size_t capacity) {
  if (capacity <= capacity_) return;
  // Default-initialised: no zero fill.
  std::unique_ptr<char[]> grown(new char[capacity]);
  if (size_ != 0) std::memcpy(grown.get(), data_.get(), size_);
  data_ = std::move(grown);
  capacity_ = capacity;
}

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

// Reads into `out`'s spare room until it is full or the file ends. Gives 0
// or the read's error.
platform::ErrorCode fill(platform::ReadableFile& file, FileBytes& out) {
  while (out.size() < out.capacity()) {
    platform::ErrorCode error = 0;
    std::optional<std::size_t> n = file.read(out.spare(), out.capacity() - out.size(), error);
    if (!n) return error;
    if (*n == 0) return 0;
    out.set_size(out.size() + *n);
  }
  return 0;
}

// Reads until the end of the file, growing `out` when the file is longer
// than its size said. Gives 0 or the read's error.
platform::ErrorCode read_rest(platform::ReadableFile& file, FileBytes& out) {
  for (;;) {
    if (platform::ErrorCode error = fill(file, out)) return error;
    if (out.size() < out.capacity()) return 0;
    out.reserve(out.capacity() < kFirstChunk ? kFirstChunk : out.capacity() * 2);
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
  FileBytes& content = out.content;
  // One byte beyond the size, so that the read that finds the end needs no
  // growth. A size no memory can hold is refused before anything is read;
  // the bound is the same with every standard library.
  std::uint64_t size = file.size();
  if (size >= kBeyondMemory || size >= std::numeric_limits<std::size_t>::max() / 2) {
    return failed(Status::OpenFailed, "out of memory");
  }
  std::size_t whole = static_cast<std::size_t>(size) + 1;
  try {
    // The first chunk: enough to tell whether the rest is worth reading.
    content.reserve(whole < kFirstChunk ? whole : kFirstChunk);
    if (platform::ErrorCode error = fill(file, content)) {
      return failed(Status::ReadFailed, platform::io_error_text(error));
    }
    if (content.size() == content.capacity()) {
      if (!worth_reading_on(content.view())) {
        out.status = Status::StoppedEarly;
        return out;
      }
      content.reserve(whole);
      if (platform::ErrorCode error = read_rest(file, content)) {
        return failed(Status::ReadFailed, platform::io_error_text(error));
      }
    }
  } catch (const std::bad_alloc&) {
    return failed(Status::OpenFailed, "out of memory");
  }
  out.status = Status::Read;
  return out;
}

}  // namespace hostgen
