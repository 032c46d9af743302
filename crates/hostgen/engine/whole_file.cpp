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

// Whether memory for `size` bytes can be had: asked for and given back at
// once, never touched. A file is read in chunks, yet one too large to hold
// whole is refused, whatever limits the process runs under, as when files
// were read whole. The call goes through a volatile pointer, which the
// compiler cannot see through to drop the unused allocation.
bool could_hold(std::size_t size) {
  void* (*volatile allocate)(std::size_t) = ::operator new;
  try {
    ::operator delete(allocate(size));
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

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

}  // namespace

FileReader::FileReader(const std::string& path, bool (*worth_reading_on)(std::string_view)) {
  using Status = WholeFile::Status;
  if (path.find('\0') != std::string::npos) {
    start_ = failed(Status::OpenFailed, "file name contained an unexpected NUL byte");
    return;
  }
  platform::OpenOutcome opened = platform::open_for_reading(path);
  if (!opened.file) {
    start_ = failed(Status::OpenFailed, platform::io_error_text(opened.error));
    return;
  }
  switch (opened.file->kind()) {
    case platform::FileKind::Regular:
      break;
    case platform::FileKind::Directory:
      start_ =
          failed(Status::ReadFailed, platform::io_error_text(platform::directory_read_error()));
      return;
    case platform::FileKind::Other:
      start_ = failed(Status::OpenFailed, "not a regular file");
      return;
  }
  platform::ReadableFile& file = *opened.file;
  FileBytes& content = start_.content;
  // A size no memory can hold is refused before anything is read; the
  // bound is the same with every standard library.
  size_ = file.size();
  if (size_ >= kBeyondMemory || size_ >= std::numeric_limits<std::size_t>::max() / 2) {
    start_ = failed(Status::OpenFailed, "out of memory");
    return;
  }
  // One byte beyond a short file's size, so that the read that finds its
  // end needs no more room.
  const std::size_t whole = static_cast<std::size_t>(size_) + 1;
  try {
    // The first chunk: enough to tell whether the rest is worth reading.
    content.reserve(whole < kFirstChunk ? whole : kFirstChunk);
    if (platform::ErrorCode error = fill(file, content)) {
      start_ = failed(Status::ReadFailed, platform::io_error_text(error));
      return;
    }
  } catch (const std::bad_alloc&) {
    start_ = failed(Status::OpenFailed, "out of memory");
    return;
  }
  ended_ = content.size() < content.capacity();
  if (!ended_ && !worth_reading_on(content.view())) {
    start_.status = Status::StoppedEarly;
    return;
  }
  if (!ended_ && !could_hold(whole)) {
    start_ = failed(Status::OpenFailed, "out of memory");
    return;
  }
  start_.status = Status::Read;
  file_ = std::move(opened.file);
}

std::size_t FileReader::read(char* into, std::size_t capacity) {
  if (ended_ || !file_ || capacity == 0) return 0;
  platform::ErrorCode error = 0;
  std::optional<std::size_t> n = file_->read(into, capacity, error);
  if (!n) {
    start_.status = WholeFile::Status::ReadFailed;
    start_.error = platform::io_error_text(error);
    ended_ = true;
    return 0;
  }
  if (*n == 0) ended_ = true;
  return *n;
}

WholeFile read_whole_file(const std::string& path, bool (*worth_reading_on)(std::string_view)) {
  FileReader reader(path, worth_reading_on);
  if (reader.status() != WholeFile::Status::Read || reader.ended_) return std::move(reader.start_);
  FileBytes& content = reader.start_.content;
  try {
    content.reserve(static_cast<std::size_t>(reader.size_) + 1);
    for (;;) {
      if (content.size() == content.capacity()) {
        content.reserve(content.capacity() < kFirstChunk ? kFirstChunk : content.capacity() * 2);
      }
      std::size_t n = reader.read(content.spare(), content.capacity() - content.size());
      if (n == 0) break;
      content.set_size(content.size() + n);
    }
  } catch (const std::bad_alloc&) {
    return failed(WholeFile::Status::OpenFailed, "out of memory");
  }
  if (reader.status() == WholeFile::Status::ReadFailed) {
    return failed(WholeFile::Status::ReadFailed, reader.error());
  }
  return std::move(reader.start_);
}

}  // namespace hostgen
