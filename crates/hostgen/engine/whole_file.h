// Reading one file whole into memory, over the platform layer.
#pragma once

#include <string>
#include <string_view>

namespace hostgen {

struct WholeFile {
  enum class Status {
    Read,          // `content` is the whole file, a regular one
    StoppedEarly,  // `content` is the file's first bytes; `worth_reading_on` refused them
    OpenFailed,    // the file cannot be opened or held; `error` says why
    ReadFailed,    // opened, and reading it failed; `error` says why
  };
  Status status = Status::OpenFailed;
  std::string content;
  // The platform's text of the I/O error ("No such file or directory (os
  // error 2)"), or the reader's own: "file name contained an unexpected NUL
  // byte", "not a regular file" (a FIFO, socket or device: never waited on
  // nor read), "out of memory" (larger than memory or a string can hold).
  std::string error;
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
