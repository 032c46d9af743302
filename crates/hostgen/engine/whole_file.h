// Reading one file whole into memory, over the platform layer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace hostgen {

// Bytes read from a file, in one allocation that is never zero-filled first:
// every byte it holds was read into it, so memory is touched once, by the
// read. Move-only.
class FileBytes {
 public:
  std::string_view view() const { return {data_.get(), size_}; }
  std::size_t size() const { return size_; }

  // Room for `capacity` bytes, the first size() kept (a new allocation and
  // one copy of them). Throws std::bad_alloc.
  void reserve(std::size_t capacity);
  std::size_t capacity() const { return capacity_; }
  // Where the bytes after the first size() go; set_size() then counts them.
  char* spare() { return data_.get() + size_; }
  void set_size(std::size_t size) { size_ = size; }

 private:
  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

struct WholeFile {
  enum class Status {
    Read,          // `content` is the whole file, a regular one
    StoppedEarly,  // `content` is the file's first bytes; `worth_reading_on` refused them
    OpenFailed,    // the file cannot be opened or held; `error` says why
    ReadFailed,    // opened, and reading it failed; `error` says why
  };
  Status status = Status::OpenFailed;
  FileBytes content;
  // The platform's text of the I/O error ("No such file or directory (os
  // error 2)"), or the reader's own: "file name contained an unexpected NUL
  // byte", "not a regular file" (a FIFO, socket or device: never waited on
  // nor read), "out of memory" (larger than memory can hold).
  std::string error;
};

// A regular file read from its start in chunks. Opening reads a first chunk
// (up to 64 KiB) and asks `worth_reading_on` whether the rest is needed;
// read() then gives the rest, so a file need not be held whole.
class FileReader {
 public:
  FileReader(const std::string& path, bool (*worth_reading_on)(std::string_view));

  // Read: opened, `head()` its first bytes (the whole file when it is short)
  // and read() the rest; StoppedEarly: `head()` its first bytes, refused;
  // OpenFailed and ReadFailed (at opening or by a later read): error() says why.
  WholeFile::Status status() const { return start_.status; }
  const std::string& error() const { return start_.error; }
  std::string_view head() const { return start_.content.view(); }

  // Reads up to `capacity` bytes after those given so far into `into`: their
  // count, 0 at the end of the file, or 0 with status() ReadFailed when a
  // read fails.
  std::size_t read(char* into, std::size_t capacity);

 private:
  friend WholeFile read_whole_file(const std::string&, bool (*)(std::string_view));
  WholeFile start_;
  std::optional<platform::ReadableFile> file_;
  std::uint64_t size_ = 0;  // as the file system reports it
  bool ended_ = false;
};

// Reads the regular file at `path`. Reads a first chunk (up to 64 KiB) and
// asks `worth_reading_on` whether the rest is needed: a document that cannot
// be valid from its first bytes on is not read, nor allocated, to its end.
// Nothing but the file's own size is allocated for a file read whole.
//
//   read_whole_file("/pkg/env.json", json::may_begin_document)
//     -> {Read, "{\"modules\": []}\n", ""}
//   read_whole_file("/pkg/missing.json", ...)
//     -> {OpenFailed, "", "No such file or directory (os error 2)"}
WholeFile read_whole_file(const std::string& path, bool (*worth_reading_on)(std::string_view));

}  // namespace hostgen
