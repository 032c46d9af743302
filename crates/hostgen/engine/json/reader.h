// A strict, one-pass pull reader for JSON text (RFC 8259).
//
// The reader walks a document held in memory once, in document order, and
// hands its caller one member or element at a time; there is no tree. It
// rejects comments, trailing commas, leading zeros, `+1`, `.5`, `1.`, NaN and
// Infinity, raw control characters in strings, invalid escapes, unpaired
// surrogates in `\u` escapes, invalid UTF-8, a byte-order mark, and anything
// but white space after the top-level value.
//
// Every failure throws json::Error, which keeps its code, line and column;
// its message ends with " at line L column C" (lines from 1, columns counted
// in bytes). Messages and
// positions follow the conventions of Rust's serde_json, so that
//   "expected `,` or `]` at line 3 column 7"
//   "invalid type: integer `5`, expected a string at line 1 column 13"
// read as Rust users expect. Line and column are computed only when an error
// is made; a value's position is its offset (LineIndex gives its line).
//
// The text is either held whole in memory or streamed: a streaming reader
// keeps only a window of it (the token being read and what follows), so a
// large document is read through a buffer of a few hundred KiB. Both give
// the same values, offsets, messages and positions.
//
// Nesting is bounded: a container opened at depth kMaxDepth fails with
// "recursion limit exceeded", for read and skipped values alike. Nothing in
// the reader recurses, so no input can exhaust the stack.
//
// Example, reading {"name": "x", "tags": ["a", "b"]}:
//   json::Reader r(text);
//   r.begin_object("a map");
//   std::string_view key;
//   while (r.next_key(key)) {
//     if (key == "name") r.read_string(name);
//     else r.skip_value();
//   }
//   r.finish();
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace hostgen::json {

// The fixed messages of the reader's own failures.
enum class Code : std::uint8_t {
  EofWhileParsingList,
  EofWhileParsingObject,
  EofWhileParsingString,
  EofWhileParsingValue,
  ExpectedColon,
  ExpectedListCommaOrEnd,
  ExpectedObjectCommaOrEnd,
  ExpectedSomeIdent,
  ExpectedSomeValue,
  InvalidEscape,
  InvalidNumber,
  NumberOutOfRange,
  InvalidUtf8,
  ByteOrderMark,
  ControlCharacterWhileParsingString,
  KeyMustBeAString,
  LoneLeadingSurrogateInHexEscape,
  LoneTrailingSurrogateInHexEscape,
  UnexpectedEndOfHexEscape,
  TrailingComma,
  TrailingCharacters,
  RecursionLimitExceeded,
  // Not one of the reader's fixed texts: a message made at the failure (a
  // type, value or field error).
  Message,
};

// The message of a code, e.g. "trailing comma".
std::string_view message_of(Code code);

// A line (from 1) and a column (bytes since the line's start).
struct Position {
  std::size_t line = 1;
  std::size_t column = 0;
};

// A reader failure as serde_json keeps one: what went wrong (a code, plus
// the text of a Code::Message) and where. The message is rendered from them:
// "TEXT at line L column C".
class Error : public std::exception {
 public:
  // `offset` is the byte offset of the position: the byte that column C
  // counts (the line's start for column 0).
  Error(Code code, Position at, std::size_t offset = 0);
  Error(std::string text, Position at, std::size_t offset = 0);  // Code::Message

  Code code() const { return code_; }
  // What went wrong, without the position, e.g. "trailing comma".
  std::string_view text() const;
  std::size_t line() const { return at_.line; }
  std::size_t column() const { return at_.column; }
  std::size_t offset() const { return offset_; }
  // The complete message, position included.
  const std::string& message() const { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  Code code_;
  std::string text_;  // Code::Message only
  Position at_;
  std::size_t offset_;
  std::string message_;
};

// What the next value is, judged by its first byte.
enum class Kind : std::uint8_t { Null, Bool, Number, String, Array, Object };

// False when `head`, the first bytes of a longer text, already shows that the
// text is no JSON document: its first byte after white space begins no value.
// Reading `head` alone then fails with the message, and at the place, that
// reading the whole text would give (the bytes around the culprit included).
//   may_begin_document("  {\"modules\"")  -> true
//   may_begin_document("\0\0\0\0\0")    -> false
bool may_begin_document(std::string_view head);

// A number as JSON gives it: a non-negative integer that fits 64 bits, a
// negative one that fits 64 bits, or anything else as a double.
struct Number {
  enum class Type : std::uint8_t { Unsigned, Signed, Float } type = Type::Unsigned;
  std::uint64_t u = 0;
  std::int64_t i = 0;
  double f = 0;
};

// Rust's rendering of a value found where another was expected, e.g.
// "integer `5`", "floating point `1.0`".
std::string describe(const Number& n);

// The shape in which a record arrived: as an object or as an array.
enum class Form : std::uint8_t { Object, Array };

class Reader {
 public:
  // Deepest nesting allowed is kMaxDepth - 1 containers.
  static constexpr int kMaxDepth = 128;

  // `text` must outlive the reader.
  explicit Reader(std::string_view text);

  // Fills up to `capacity` bytes at `into` with the text that follows what
  // it gave before and gives their count, 0 at the end of the text. May
  // throw; the exception passes through the reader's calls.
  using Source = std::function<std::size_t(char* into, std::size_t capacity)>;
  // A streaming reader of the text that begins with `head` (copied) and
  // goes on with what `source` gives.
  Reader(std::string_view head, Source source);

  // Kind of the next value, without consuming it. Throws at the end of input
  // ("EOF while parsing a value") and on a byte that starts no value.
  Kind peek_kind();

  // Offset of the next value's first byte (white space skipped), without
  // consuming it.
  std::size_t value_offset();

  // --- Containers. `expected` names what the caller wanted, for the
  // "invalid type: ..., expected X" message when the value is something else.

  // Consumes '{'.
  void begin_object(std::string_view expected);
  // Consumes '['.
  void begin_array(std::string_view expected);
  // Consumes '{' or '[' and says which.
  Form begin_record(std::string_view expected);

  // Reads the next member's key of the innermost open object into `key`
  // (valid until the next call on the reader) and returns true; the member's
  // value must be read or skipped next. Returns false after consuming '}'.
  bool next_key(std::string_view& key);
  // Offset of the opening quote of the key that next_key read last.
  std::size_t key_offset() const { return key_offset_; }
  // Moves to the next element of the innermost open array and returns true;
  // the element must be read or skipped next. Returns false after consuming
  // ']'.
  bool next_element();
  // Closes an array that holds exactly the elements read so far: consumes ']'
  // or fails, the way a fixed-length record in array form ends.
  void end_fixed_array();

  // --- Scalars.

  // Reads a string into `out` (replacing its content).
  void read_string(std::string& out);
  // Consumes `null` and returns true, or returns false with nothing consumed.
  bool read_null();
  bool read_bool();
  Number read_number();
  // Reads a non-negative integer up to 4294967295.
  std::uint32_t read_u32();

  // Skips one value of any kind, validating it fully.
  void skip_value();

  // Requires that only white space remains.
  void finish();

  // Skips white space (between tokens) and returns the offset reached.
  std::size_t skip_whitespace();

  // --- Positions and failures. Offsets count from the text's start.

  std::size_t offset() const { return base_ + pos_; }

  // Throws a custom message positioned at the current offset.
  [[noreturn]] void fail(std::string_view message) const;

 private:
  // Offsets below are into the window data_[0, size_), which starts at the
  // text's offset base_; a whole text is one window.

  // Position of the boundary before window offset `offset`: the lines of
  // the bytes dropped before the window, plus a scan of the window.
  Position position_at(std::size_t offset) const;
  // The text offset of the byte a position at the boundary before window
  // offset `offset` counts (see Error).
  std::size_t error_offset(std::size_t offset, const Position& at) const;
  // Throws the message of `code` positioned at the boundary before `offset`.
  [[noreturn]] void fail(Code code, std::size_t offset) const;
  // Streaming: drops the window's bytes before min(`keep_from`, pos_,
  // keep_), moves the rest to the buffer's start and reads more after it.
  // Gives whether bytes were added (false at the end of the text) and sets
  // `shift` to how far window offsets moved down (also when none were
  // added); pos_ and keep_ are moved already, the caller moves its own.
  bool refill(std::size_t keep_from, std::size_t& shift);
  // Makes `n` bytes from `at` available if the text has them (moving `at`).
  void ensure(std::size_t& at, std::size_t n);
  // True when no byte is at pos_, after reading on if streaming.
  bool at_end();
  int peek_value_byte();
  void open_container(std::size_t at);
  void close_container();
  [[noreturn]] void unexpected(Code code, std::size_t at);
  [[noreturn]] void invalid_type(std::string_view expected);
  [[noreturn]] void invalid_value(const std::string& found, std::string_view expected) const;
  void skip_ws();
  void skip_ws_reading_on();
  // Skips white space from p to at most end, counting the newlines.
  void skip_ws_in_window(const char*& p, const char* end);
  void parse_ident(const char* rest);
  std::size_t scan_number();
  Number number_value(std::size_t start);
  template <bool kKeep>
  bool scan_string(std::string* out);
  void parse_escape(std::string* out);
  std::uint16_t hex_escape();

  const char* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
  // The newlines white space skipping has passed, and the text offset where
  // the line after the last of them starts.
  std::size_t lines_ = 0;
  std::size_t line_start_ = 0;
  // Streaming state: the buffer behind data_, where the window starts in
  // the text, the window offset that must be kept (a key being read; npos
  // when none), and the source (empty once it gave its end, or for a whole
  // text).
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_ = 0;
  std::size_t base_ = 0;
  std::size_t keep_ = static_cast<std::size_t>(-1);
  Source source_;
  int remaining_depth_ = kMaxDepth;
  // The innermost open container has had no element or member yet.
  bool first_ = false;
  // A member key was read; its ':' has not been consumed yet.
  bool pending_colon_ = false;
  std::size_t key_offset_ = 0;
  std::string scratch_;
};

}  // namespace hostgen::json
