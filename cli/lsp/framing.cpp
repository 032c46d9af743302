/*
 * Cuts a byte stream into messages by their Content-Length headers and puts the same header before
 * outgoing ones. Input passes through a single chunk buffer: fill() loads it, read_line() takes
 * header lines from it, and next() copies the body out of it, so a line or body may span several
 * reads. After a malformed header the following call to next() first skips to something that looks
 * like a length header, and that line is handed back as if just read. The reader keeps its place
 * between calls, so calls must not overlap.
 */
#include "lsp/framing.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace hostgen::cli::lsp {
namespace {

constexpr std::size_t kChunk = 64 * 1024;

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           // tolower is undefined for negative values other than EOF, which a plain char above 127
           // can be, hence the casts.
           return std::tolower(static_cast<unsigned char>(a)) ==
                  std::tolower(static_cast<unsigned char>(b));
         });
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A decimal length without sign, at most 18 digits (so no overflow).
bool parse_length(std::string_view s, std::size_t& out) {
  if (s.empty() || s.size() > 18) return false;
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), out);
  // The whole text must have been used: "12x" parses as 12 but stops early, so it is refused.
  return error == std::errc() && end == s.data() + s.size();
}

constexpr std::string_view kLengthHeader = "Content-Length:";

}  // namespace

FrameReader::FrameReader(Source source, Limits limits)
    : source_(std::move(source)), limits_(limits) {}

bool FrameReader::fill() {
  // The buffer is refilled only when all of it has been consumed; unread bytes are never moved or
  // overwritten.
  if (pos_ < buffer_.size()) return true;
  // Once the source has given 0 it is not called again.
  if (ended_) return false;
  buffer_.clear();
  pos_ = 0;
  buffer_.resize(kChunk);
  std::size_t n = source_(buffer_.data(), buffer_.size());
  // Shrinks the buffer to what was read, and caps the count in case the source reports more than
  // it was offered.
  buffer_.resize(std::min(n, kChunk));
  if (buffer_.empty()) ended_ = true;
  return !buffer_.empty();
}

FrameReader::Line FrameReader::read_line(std::string& line) {
  line.clear();
  bool too_long = false;
  while (true) {
    // An unfinished last line is dropped: input that stops before a newline counts as the end.
    if (!fill()) return Line::End;
    const char* begin = buffer_.data() + pos_;
    const char* end = buffer_.data() + buffer_.size();
    const char* newline = std::find(begin, end, '\n');
    const std::size_t take = static_cast<std::size_t>(newline - begin);
    if (!too_long) {
      // The limit is checked before the piece is appended, so memory stays bounded. The rest of an
      // overlong line is still consumed, which leaves the reader at the start of the next line.
      if (line.size() + take > limits_.max_header_line) {
        too_long = true;
        line.clear();
      } else {
        line.append(begin, take);
      }
    }
    pos_ += take;
    if (newline != end) {
      ++pos_;
      if (too_long) return Line::TooLong;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return Line::Ok;
    }
  }
}

bool FrameReader::resync() {
  std::string line;
  while (true) {
    Line got = read_line(line);
    if (got == Line::End) return false;
    if (got != Line::Ok) continue;
    // A body without a final newline runs into the next frame's first line.
    for (std::size_t at = 0; at + kLengthHeader.size() <= line.size(); ++at) {
      if (starts_with_ignoring_case(std::string_view(line).substr(at), kLengthHeader)) {
        // Keeps the line from the header on: `{}Content-Length: 5` leaves `Content-Length: 5`
        // pending. next() must take it before reading more.
        pending_ = line.substr(at);
        has_pending_ = true;
        return true;
      }
    }
  }
}

FrameReader::Frame FrameReader::next() {
  Frame frame;
  // The skipping waits for the call after the error, so the bad frame is reported at once instead
  // of waiting for more input.
  if (resyncing_) {
    resyncing_ = false;
    if (!resync()) return frame;
  }
  // The header block.
  std::string line;
  bool any_header = false, have_length = false, bad_length = false, too_long = false;
  std::size_t length = 0;
  while (true) {
    Line got;
    if (has_pending_) {
      line = std::move(pending_);
      has_pending_ = false;
      got = Line::Ok;
    } else {
      got = read_line(line);
    }
    if (got == Line::End) {
      // An end before any header line is the normal end and carries no error.
      if (any_header) frame.error = "the input ended inside a message's header";
      return frame;
    }
    if (got == Line::TooLong) {
      too_long = true;
      any_header = true;
      // The rest of the block is read up to its empty line before the error is reported.
      continue;
    }
    if (line.empty()) {
      // Blank lines before a header block are not a frame.
      if (!any_header) continue;
      break;
    }
    any_header = true;
    if (starts_with_ignoring_case(line, kLengthHeader)) {
      std::size_t n = 0;
      if (parse_length(trim(std::string_view(line).substr(kLengthHeader.size())), n)) {
        length = n;
        have_length = true;
      } else {
        bad_length = true;
      }
    } else if (line.find(':') == std::string::npos) {
      // Not a header at all: the block is garbage.
      bad_length = true;
    }
  }
  if (too_long || bad_length || !have_length) {
    frame.status = Status::Malformed;
    frame.error =
        too_long ? "a header line longer than " + std::to_string(limits_.max_header_line) + " bytes"
        : bad_length ? "a header that is not `Content-Length: N` or `Name: value`"
                     : "a header without Content-Length";
    // Whatever follows may be the body of the bad frame: skip to a line
    // that starts the next one.
    resyncing_ = true;
    return frame;
  }
  // The body.
  const bool keep = length <= limits_.max_body;
  if (keep) frame.body.reserve(length);
  std::size_t left = length;
  while (left > 0) {
    if (!fill()) {
      frame.status = Status::End;
      frame.body.clear();
      frame.error = "the input ended inside a message's body";
      return frame;
    }
    // Takes no more than this body's share of the chunk; what is left belongs to the next frame.
    const std::size_t take = std::min(left, buffer_.size() - pos_);
    if (keep) frame.body.append(buffer_, pos_, take);
    pos_ += take;
    left -= take;
  }
  if (!keep) {
    frame.status = Status::TooLarge;
    frame.error = "a message of " + std::to_string(length) + " bytes, over the limit of " +
                  std::to_string(limits_.max_body);
    return frame;
  }
  frame.status = Status::Message;
  return frame;
}

std::string frame(std::string_view body) {
  // The length counts bytes, not characters, as the protocol asks.
  std::string out = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  out.append(body);
  return out;
}

}  // namespace hostgen::cli::lsp
