// The language server protocol's framing: each message is a header block
// ("Content-Length: N\r\n", other headers ignored, then an empty line)
// followed by exactly N bytes of JSON.
//
// The reader takes whatever a client sends: headers without
// Content-Length, unparsable or absurd lengths, header lines longer than
// any real client writes, bodies over the limit, reads that stop anywhere,
// and the end of input at any point. A bad frame is reported once and the
// reader then looks for the next line that starts a frame, so one garbled
// message does not end the session.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace hostgen::cli::lsp {

class FrameReader {
 public:
  // Reads up to `capacity` bytes into `into`: gives their count, 0 at the
  // end of input (a failing read counts as the end).
  using Source = std::function<std::size_t(char* into, std::size_t capacity)>;

  struct Limits {
    std::size_t max_header_line = 8 * 1024;
    std::size_t max_body = 64 * 1024 * 1024;
  };

  enum class Status {
    Message,    // `body` holds one message's bytes
    Malformed,  // a header block that gives no usable length; `error` says why
    TooLarge,   // a body over the limit, skipped unread; `error` says so
    End,        // no more input; `error` is set when it ended inside a frame
  };
  struct Frame {
    Status status = Status::End;
    std::string body;
    std::string error;
  };

  explicit FrameReader(Source source) : FrameReader(std::move(source), Limits{}) {}
  FrameReader(Source source, Limits limits);

  // The next frame. After End, gives End again.
  Frame next();

 private:
  enum class Line { Ok, TooLong, End };
  // One header line without its "\r\n" or "\n" terminator. A line longer
  // than the limit is skipped up to its end and reported as TooLong.
  Line read_line(std::string& line);
  // Ensures at least one unread byte; false at the end of input.
  bool fill();
  // Skips input up to the next "Content-Length:" (at a line's start or
  // after a body that lacked a final newline), leaving the rest of that line
  // as `pending_`.
  bool resync();

  Source source_;
  Limits limits_;
  std::string buffer_;
  std::size_t pos_ = 0;
  bool ended_ = false;
  bool resyncing_ = false;
  bool has_pending_ = false;
  std::string pending_;
};

// "Content-Length: N\r\n\r\n" followed by `body`.
std::string frame(std::string_view body);

}  // namespace hostgen::cli::lsp
