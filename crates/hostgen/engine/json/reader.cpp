#include "json/reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

// Only where std::from_chars cannot read a double (see parse_double): the
// streams are the heaviest headers the engine would otherwise include.
#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 170000
#include <locale>
#include <sstream>
#endif

#include "tokens/ident.h"
#include "tokens/utf8.h"

namespace hostgen::json {

namespace {

bool is_digit(unsigned char c) {
  return c >= '0' && c <= '9';
}

// How a byte inside a string is treated.
enum StringClass : std::uint8_t { kPlain, kQuote, kBackslash, kControl, kNonAscii };

constexpr std::array<std::uint8_t, 256> make_string_classes() {
  std::array<std::uint8_t, 256> t{};
  for (int c = 0; c < 0x20; ++c) t[c] = kControl;
  t['"'] = kQuote;
  t['\\'] = kBackslash;
  for (int c = 0x80; c < 0x100; ++c) t[c] = kNonAscii;
  return t;
}
constexpr std::array<std::uint8_t, 256> kStringClass = make_string_classes();

// Marks the bytes of `w` that are not plain string bytes (a quote, a
// backslash, a control character or a non-ASCII byte) with their high bit.
// Non-zero exactly when there is one; a borrow can mark bytes after the first
// such byte too, never before it, so the lowest mark is exact.
inline std::uint64_t special_bytes(std::uint64_t w) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
  auto has_zero_byte = [](std::uint64_t v) { return (v - kOnes) & ~v & kHighs; };
  std::uint64_t below_space = (w - kOnes * 0x20) & ~w & kHighs;
  return has_zero_byte(w ^ (kOnes * '"')) | has_zero_byte(w ^ (kOnes * '\\')) | below_space |
         (w & kHighs);
}

int hex_value(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// True when a JSON number whose conversion left the double range is too small
// (it rounds to zero) rather than too large. Only the sign of the decimal
// magnitude matters: out-of-range values are hundreds of orders away from 1.
bool is_underflow(std::string_view text) {
  std::size_t i = text[0] == '-' ? 1 : 0;
  long long before_point = 0;  // digits before the point, from the first non-zero one
  long long leading_fraction_zeros = 0;
  bool seen_nonzero = false;
  for (; i < text.size() && is_digit(text[i]); ++i) {
    if (text[i] != '0') seen_nonzero = true;
    if (seen_nonzero) ++before_point;
  }
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && is_digit(text[i]); ++i) {
      if (text[i] != '0') seen_nonzero = true;
      if (!seen_nonzero) ++leading_fraction_zeros;
    }
  }
  long long exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool negative = false;
    if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
    for (; i < text.size(); ++i) exponent = std::min(exponent * 10 + (text[i] - '0'), 1LL << 40);
    if (negative) exponent = -exponent;
  }
  long long magnitude =
      before_point > 0 ? before_point + exponent : exponent - leading_fraction_zeros;
  return magnitude < 0;
}

// Rust's `{}` rendering of a finite double (shortest digits that read back
// the same value, never an exponent), with ".0" added when it has no point.
std::string rust_float(double f) {
  if (f == 0) return std::signbit(f) ? "-0.0" : "0.0";
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, f, std::chars_format::scientific);
  std::string_view s(buf, static_cast<std::size_t>(r.ptr - buf));
  std::string out;
  if (s[0] == '-') {
    out.push_back('-');
    s.remove_prefix(1);
  }
  std::size_t e = s.find('e');
  std::string digits;
  for (char c : s.substr(0, e)) {
    if (c != '.') digits.push_back(c);
  }
  int exponent = 0;
  std::string_view exp_text = s.substr(e + 1);
  if (exp_text[0] == '+') exp_text.remove_prefix(1);
  (void)std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exponent);
  long long point = static_cast<long long>(exponent) + 1;  // digits before the decimal point
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else if (point >= static_cast<long long>(digits.size())) {
    out += digits;
    out.append(static_cast<std::size_t>(point) - digits.size(), '0');
    out += ".0";
  } else {
    out.append(digits, 0, static_cast<std::size_t>(point));
    out.push_back('.');
    out.append(digits, static_cast<std::size_t>(point));
  }
  return out;
}

// Reads a JSON number's text (already checked to be one) as a double;
// false when it is out of the double's range. libc++ before 17 has no
// floating-point std::from_chars; the classic locale keeps the stream's
// reading independent of the process's locale.
bool parse_double(std::string_view text, double& out) {
#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 170000
  std::istringstream in{std::string(text)};
  in.imbue(std::locale::classic());
  in >> out;
  return !in.fail();
#else
  return std::from_chars(text.data(), text.data() + text.size(), out).ec !=
         std::errc::result_out_of_range;
#endif
}

}  // namespace

std::string_view message_of(Code code) {
  switch (code) {
    case Code::EofWhileParsingList:
      return "EOF while parsing a list";
    case Code::EofWhileParsingObject:
      return "EOF while parsing an object";
    case Code::EofWhileParsingString:
      return "EOF while parsing a string";
    case Code::EofWhileParsingValue:
      return "EOF while parsing a value";
    case Code::ExpectedColon:
      return "expected `:`";
    case Code::ExpectedListCommaOrEnd:
      return "expected `,` or `]`";
    case Code::ExpectedObjectCommaOrEnd:
      return "expected `,` or `}`";
    case Code::ExpectedSomeIdent:
      return "expected ident";
    case Code::ExpectedSomeValue:
      return "expected value";
    case Code::InvalidEscape:
      return "invalid escape";
    case Code::InvalidNumber:
      return "invalid number";
    case Code::NumberOutOfRange:
      return "number out of range";
    case Code::InvalidUtf8:
      return "invalid UTF-8";
    case Code::ByteOrderMark:
      return "byte-order mark is not allowed";
    case Code::ControlCharacterWhileParsingString:
      return "control character (\\u0000-\\u001F) found while parsing a string";
    case Code::KeyMustBeAString:
      return "key must be a string";
    case Code::LoneLeadingSurrogateInHexEscape:
      return "lone leading surrogate in hex escape";
    case Code::LoneTrailingSurrogateInHexEscape:
      return "lone trailing surrogate in hex escape";
    case Code::UnexpectedEndOfHexEscape:
      return "unexpected end of hex escape";
    case Code::TrailingComma:
      return "trailing comma";
    case Code::TrailingCharacters:
      return "trailing characters";
    case Code::RecursionLimitExceeded:
      return "recursion limit exceeded";
    case Code::Message:
      break;
  }
  return "invalid JSON";
}

std::string describe(const Number& n) {
  switch (n.type) {
    case Number::Type::Unsigned:
      return "integer `" + std::to_string(n.u) + "`";
    case Number::Type::Signed:
      return "integer `" + std::to_string(n.i) + "`";
    case Number::Type::Float:
      break;
  }
  return "floating point `" + rust_float(n.f) + "`";
}

namespace {

std::string rendered(std::string_view text, Position at) {
  std::string out(text);
  out += " at line ";
  out += std::to_string(at.line);
  out += " column ";
  out += std::to_string(at.column);
  return out;
}

}  // namespace

Error::Error(Code code, Position at, std::size_t offset)
    : code_(code), at_(at), offset_(offset), message_(rendered(message_of(code), at)) {}

Error::Error(std::string text, Position at, std::size_t offset)
    : code_(Code::Message),
      text_(std::move(text)),
      at_(at),
      offset_(offset),
      message_(rendered(text_, at)) {}

std::string_view Error::text() const {
  return code_ == Code::Message ? std::string_view(text_) : message_of(code_);
}

Reader::Reader(std::string_view text) : data_(text.data()), size_(text.size()) {}

namespace {

// A streaming reader's first buffer; it doubles when a token fills half.
constexpr std::size_t kWindow = 256 * 1024;
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

}  // namespace

Reader::Reader(std::string_view head, Source source)
    : data_(nullptr),
      size_(head.size()),
      buffer_(new char[std::max(kWindow, 2 * head.size())]),
      capacity_(std::max(kWindow, 2 * head.size())),
      source_(std::move(source)) {
  if (!head.empty()) std::memcpy(buffer_.get(), head.data(), head.size());
  data_ = buffer_.get();
}

// --- Streaming ------------------------------------------------------------

bool Reader::refill(std::size_t keep_from, std::size_t& shift) {
  shift = 0;
  if (!source_) return false;
  const std::size_t keep = std::min({keep_from, pos_, keep_, size_});
  size_ -= keep;
  if (size_ > capacity_ / 2) {
    // A token longer than half the buffer: grow, so that every refill adds
    // at least half a buffer and moving the kept bytes stays linear.
    std::unique_ptr<char[]> grown(new char[capacity_ * 2]);
    std::memcpy(grown.get(), buffer_.get() + keep, size_);
    buffer_ = std::move(grown);
    capacity_ *= 2;
  } else if (keep != 0) {
    std::memmove(buffer_.get(), buffer_.get() + keep, size_);
  }
  data_ = buffer_.get();
  base_ += keep;
  pos_ -= keep;
  if (keep_ != kNone) keep_ -= keep;
  shift = keep;
  const std::size_t n = source_(buffer_.get() + size_, capacity_ - size_);
  if (n == 0) {
    source_ = nullptr;
    return false;
  }
  size_ += n;
  return true;
}

void Reader::ensure(std::size_t& at, std::size_t n) {
  while (size_ - at < n) {
    std::size_t shift = 0;
    const bool more = refill(at, shift);
    at -= shift;
    if (!more) return;
  }
}

bool Reader::at_end() {
  if (pos_ < size_) return false;
  std::size_t shift = 0;
  refill(pos_, shift);
  return pos_ == size_;
}

// --- Positions and failures ---------------------------------------------

Position Reader::position_at(std::size_t offset) const {
  const std::size_t end = std::min(offset, size_);
  // skip_ws counts the newlines up to where it last stopped; from the start
  // of the line after the last of them on, the window is scanned. A newline
  // occurs only in white space (or is an error where it stands), so the
  // bytes a streaming reader dropped after that line start hold none. Only
  // a whole text is asked for offsets before it: it is scanned from its
  // start.
  std::size_t lines = 0, line_start = 0, from = 0;
  if (base_ + end >= line_start_) {
    lines = lines_;
    line_start = line_start_;
    from = line_start_ > base_ ? line_start_ - base_ : 0;
  }
  const std::string_view rest(data_ + from, end - from);
  lines += static_cast<std::size_t>(std::count(rest.begin(), rest.end(), '\n'));
  if (std::size_t nl = rest.rfind('\n'); nl != std::string_view::npos) {
    line_start = base_ + from + nl + 1;
  }
  return Position{1 + lines, base_ + end - line_start};
}

std::size_t Reader::error_offset(std::size_t offset, const Position& at) const {
  const std::size_t end = base_ + std::min(offset, size_);
  return at.column > 0 ? end - 1 : end;
}

void Reader::fail(std::string_view message) const {
  const Position at = position_at(pos_);
  throw Error(std::string(message), at, error_offset(pos_, at));
}

void Reader::fail(Code code, std::size_t offset) const {
  const Position at = position_at(offset);
  throw Error(code, at, error_offset(offset, at));
}

// A byte at `at` that does not fit where it stands. A byte-order mark at the
// start and a byte that begins no UTF-8 character are named as such, since
// the generic message would hide the real problem.
void Reader::unexpected(Code code, std::size_t at) {
  ensure(at, 4);  // the longest UTF-8 sequence
  const auto* p = reinterpret_cast<const unsigned char*>(data_);
  if (base_ + at == 0 && size_ >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) {
    code = Code::ByteOrderMark;
  } else if (at < size_ && p[at] >= 0x80) {
    std::size_t i = at;
    if (decode_utf8(std::string_view(data_, size_), i) < 0) code = Code::InvalidUtf8;
  }
  fail(code, std::min(size_, at + 1));
}

bool may_begin_document(std::string_view head) {
  std::size_t at = head.find_first_not_of(" \t\n\r");
  if (at == std::string_view::npos) return true;
  constexpr std::string_view kValueStarts = "{[\"-tfn0123456789";
  if (kValueStarts.find(head[at]) != std::string_view::npos) return true;
  // A message about the culprit looks at most at the UTF-8 sequence it
  // begins; with fewer bytes at hand, the rest must be read.
  return head.size() - at < 4;
}

void Reader::invalid_value(const std::string& found, std::string_view expected) const {
  std::string text = "invalid value: " + found + ", expected ";
  text += expected;
  fail(text);
}

// Consumes the value at the current position as far as needed to describe
// it, then fails with "invalid type: <what it is>, expected <expected>".
void Reader::invalid_type(std::string_view expected) {
  std::string found;
  switch (peek_value_byte()) {
    case 'n':
      ++pos_;
      parse_ident("ull");
      found = "null";
      break;
    case 't':
      ++pos_;
      parse_ident("rue");
      found = "boolean `true`";
      break;
    case 'f':
      ++pos_;
      parse_ident("alse");
      found = "boolean `false`";
      break;
    case '-':
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9':
      found = describe(number_value(scan_number()));
      break;
    case '"':
      ++pos_;
      scratch_.clear();
      scan_string<true>(&scratch_);
      found = "string " + rust_debug_string(scratch_);
      break;
    case '[':
      found = "sequence";
      break;
    case '{':
      found = "map";
      break;
    default:
      unexpected(Code::ExpectedSomeValue, pos_);
  }
  std::string text = "invalid type: " + found + ", expected ";
  text += expected;
  fail(text);
}

// --- Tokens ---------------------------------------------------------------

// Indented documents are half white space, mostly runs of spaces after a
// newline; those are skipped eight bytes at a time.
[[gnu::always_inline]] inline void Reader::skip_ws() {
  const char* p = data_ + pos_;
  const char* const end = data_ + size_;
  skip_ws_in_window(p, end);
  pos_ = static_cast<std::size_t>(p - data_);
  if (p == end && source_) [[unlikely]]
    skip_ws_reading_on();
}

// A streaming reader that reached its window's end while skipping white
// space reads on.
void Reader::skip_ws_reading_on() {
  std::size_t shift = 0;
  while (pos_ == size_ && refill(pos_, shift)) {
    const char* p = data_ + pos_;
    skip_ws_in_window(p, data_ + size_);
    pos_ = static_cast<std::size_t>(p - data_);
  }
}

[[gnu::always_inline]] inline void Reader::skip_ws_in_window(const char*& p, const char* end) {
  constexpr std::uint64_t kSpaces = 0x2020202020202020ULL;
  while (p != end) {
    const auto c = static_cast<unsigned char>(*p);
    // Every white-space byte is at most ' ': one test ends most calls.
    if (c > ' ') break;
    if (c == ' ') {
      ++p;
      while (end - p >= 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        if (w != kSpaces) {
          if constexpr (std::endian::native == std::endian::little) {
            p += std::countr_zero(w ^ kSpaces) / 8;
          }
          break;
        }
        p += 8;
      }
    } else if (c == '\n') {
      ++p;
      ++lines_;
      line_start_ = base_ + static_cast<std::size_t>(p - data_);
    } else if (c == '\t' || c == '\r') {
      ++p;
    } else {
      break;
    }
  }
}

std::size_t Reader::skip_whitespace() {
  skip_ws();
  return base_ + pos_;
}

// Moves to the first byte of the next value (past the ':' of a member whose
// key was just read) and returns it.
[[gnu::always_inline]] inline int Reader::peek_value_byte() {
  skip_ws();
  if (pending_colon_) {
    pending_colon_ = false;
    if (pos_ == size_) fail(Code::EofWhileParsingObject, size_);
    if (data_[pos_] != ':') unexpected(Code::ExpectedColon, pos_);
    ++pos_;
    skip_ws();
  }
  if (pos_ == size_) fail(Code::EofWhileParsingValue, size_);
  return static_cast<unsigned char>(data_[pos_]);
}

void Reader::parse_ident(const char* rest) {
  for (; *rest != '\0'; ++rest) {
    if (at_end()) fail(Code::EofWhileParsingValue, size_);
    if (data_[pos_++] != *rest) fail(Code::ExpectedSomeIdent, pos_);
  }
}

void Reader::open_container(std::size_t at) {
  if (--remaining_depth_ == 0) fail(Code::RecursionLimitExceeded, at + 1);
  pos_ = at + 1;
  first_ = true;
}

void Reader::close_container() {
  ++remaining_depth_;
  ++pos_;
  first_ = false;
}

Kind Reader::peek_kind() {
  switch (peek_value_byte()) {
    case 'n':
      return Kind::Null;
    case 't':
    case 'f':
      return Kind::Bool;
    case '"':
      return Kind::String;
    case '[':
      return Kind::Array;
    case '{':
      return Kind::Object;
    case '-':
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9':
      return Kind::Number;
    default:
      unexpected(Code::ExpectedSomeValue, pos_);
  }
}

std::size_t Reader::value_offset() {
  peek_value_byte();
  return base_ + pos_;
}

// --- Containers -----------------------------------------------------------

void Reader::begin_object(std::string_view expected) {
  if (peek_value_byte() != '{') invalid_type(expected);
  open_container(pos_);
}

void Reader::begin_array(std::string_view expected) {
  if (peek_value_byte() != '[') invalid_type(expected);
  open_container(pos_);
}

Form Reader::begin_record(std::string_view expected) {
  int b = peek_value_byte();
  if (b != '{' && b != '[') invalid_type(expected);
  open_container(pos_);
  return b == '{' ? Form::Object : Form::Array;
}

bool Reader::next_key(std::string_view& key) {
  skip_ws();
  if (pos_ == size_) fail(Code::EofWhileParsingObject, size_);
  char c = data_[pos_];
  if (c == '}') {
    close_container();
    return false;
  }
  if (!first_) {
    if (c != ',') unexpected(Code::ExpectedObjectCommaOrEnd, pos_);
    ++pos_;
    skip_ws();
    if (pos_ == size_) fail(Code::EofWhileParsingValue, size_);
    c = data_[pos_];
    if (c == '}') fail(Code::TrailingComma, pos_ + 1);
  }
  if (c != '"') unexpected(Code::KeyMustBeAString, pos_);
  first_ = false;
  key_offset_ = base_ + pos_;
  // The key is handed out as a view of the window, so a streaming reader
  // keeps it there.
  keep_ = ++pos_;
  if (!scan_string<false>(nullptr)) {
    key = std::string_view(data_ + keep_, pos_ - 1 - keep_);
  } else {
    // Rare: an escape in a key. Decode it into the scratch buffer.
    pos_ = keep_;
    scratch_.clear();
    scan_string<true>(&scratch_);
    key = scratch_;
  }
  keep_ = kNone;
  pending_colon_ = true;
  return true;
}

bool Reader::next_element() {
  skip_ws();
  if (pos_ == size_) fail(Code::EofWhileParsingList, size_);
  char c = data_[pos_];
  if (c == ']') {
    close_container();
    return false;
  }
  if (!first_) {
    if (c != ',') unexpected(Code::ExpectedListCommaOrEnd, pos_);
    ++pos_;
    skip_ws();
    if (pos_ == size_) fail(Code::EofWhileParsingValue, size_);
    if (data_[pos_] == ']') fail(Code::TrailingComma, pos_ + 1);
  }
  first_ = false;
  return true;
}

void Reader::end_fixed_array() {
  skip_ws();
  if (pos_ == size_) fail(Code::EofWhileParsingList, size_);
  if (data_[pos_] == ']') {
    close_container();
    return;
  }
  if (data_[pos_] == ',') {
    ++pos_;
    skip_ws();
    if (pos_ < size_ && data_[pos_] == ']') fail(Code::TrailingComma, pos_ + 1);
  }
  if (pos_ == size_) fail(Code::TrailingCharacters, size_);
  unexpected(Code::TrailingCharacters, pos_);
}

// --- Strings --------------------------------------------------------------

// Scans a string whose opening quote was consumed, up to and including the
// closing quote. With kKeep the decoded text is appended to `out` (in one
// copy when there is no escape). Returns whether the string held an escape.
template <bool kKeep>
bool Reader::scan_string(std::string* out) {
  std::size_t i = pos_;
  std::size_t start = i;
  bool escaped = false;
  for (;;) {
    const auto* p = reinterpret_cast<const unsigned char*>(data_);
    while (size_ - i >= 8) {
      std::uint64_t w;
      std::memcpy(&w, p + i, 8);
      if (std::uint64_t marks = special_bytes(w); marks != 0) {
        // In memory order the lowest mark is the first byte to look at.
        if constexpr (std::endian::native == std::endian::little) {
          i += static_cast<std::size_t>(std::countr_zero(marks)) / 8;
        }
        break;
      }
      i += 8;
    }
    while (i < size_ && kStringClass[p[i]] == kPlain) ++i;
    if (i == size_) {
      // A streaming reader keeps what the string still needs (a key's
      // start, kept by keep_) and reads on.
      if constexpr (kKeep) out->append(data_ + start, i - start);
      pos_ = start = i;
      std::size_t shift = 0;
      const bool more = refill(i, shift);
      i -= shift;
      start = i;
      if (!more) fail(Code::EofWhileParsingString, size_);
      continue;
    }
    switch (kStringClass[p[i]]) {
      case kQuote:
        if constexpr (kKeep) out->append(data_ + start, i - start);
        pos_ = i + 1;
        return escaped;
      case kBackslash:
        if constexpr (kKeep) out->append(data_ + start, i - start);
        pos_ = i + 1;
        parse_escape(kKeep ? out : nullptr);
        escaped = true;
        i = start = pos_;
        break;
      case kControl:
        fail(Code::ControlCharacterWhileParsingString, i + 1);
      default: {
        if (size_ - i < 4 && source_) {
          if constexpr (kKeep) out->append(data_ + start, i - start);
          pos_ = i;
          ensure(i, 4);  // the longest UTF-8 sequence
          start = i;
        }
        std::size_t next = i;
        if (decode_utf8(std::string_view(data_, size_), next) < 0) fail(Code::InvalidUtf8, i + 1);
        i = next;
        break;
      }
    }
  }
}

std::uint16_t Reader::hex_escape() {
  unsigned value = 0;
  for (int k = 0; k < 4; ++k) {
    if (at_end()) fail(Code::EofWhileParsingString, size_);
    int digit = hex_value(static_cast<unsigned char>(data_[pos_++]));
    if (digit < 0) fail(Code::InvalidEscape, pos_);
    value = value * 16 + static_cast<unsigned>(digit);
  }
  return static_cast<std::uint16_t>(value);
}

// Decodes the escape after a backslash; appends its text to `out` if given.
void Reader::parse_escape(std::string* out) {
  if (at_end()) fail(Code::EofWhileParsingString, size_);
  char c = data_[pos_++];
  char decoded;
  switch (c) {
    case '"':
    case '\\':
    case '/':
      decoded = c;
      break;
    case 'b':
      decoded = '\b';
      break;
    case 'f':
      decoded = '\f';
      break;
    case 'n':
      decoded = '\n';
      break;
    case 'r':
      decoded = '\r';
      break;
    case 't':
      decoded = '\t';
      break;
    case 'u': {
      char32_t cp = hex_escape();
      if (cp >= 0xDC00 && cp <= 0xDFFF) fail(Code::LoneTrailingSurrogateInHexEscape, pos_);
      if (cp >= 0xD800 && cp <= 0xDBFF) {
        // A leading surrogate must be followed at once by a trailing one.
        for (char want : {'\\', 'u'}) {
          if (at_end()) fail(Code::EofWhileParsingString, size_);
          if (data_[pos_++] != want) fail(Code::UnexpectedEndOfHexEscape, pos_);
        }
        char32_t low = hex_escape();
        if (low < 0xDC00 || low > 0xDFFF) fail(Code::LoneLeadingSurrogateInHexEscape, pos_);
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
      }
      if (out != nullptr) append_utf8(*out, cp);
      return;
    }
    default:
      fail(Code::InvalidEscape, pos_);
  }
  if (out != nullptr) out->push_back(decoded);
}

// --- Numbers --------------------------------------------------------------

// Scans a number starting at the current position (a '-' or a digit) by the
// JSON grammar and returns its start offset.
std::size_t Reader::scan_number() {
  std::size_t start = pos_;
  std::size_t i = pos_;
  // Whether byte i is there; a streaming reader keeps the number's text
  // (from pos_, its start) and reads on.
  auto more = [&] {
    if (i < size_) return true;
    std::size_t shift = 0;
    const bool got = refill(i, shift);
    i -= shift;
    start -= shift;
    return got;
  };
  auto byte = [&] { return static_cast<unsigned char>(data_[i]); };
  auto require_digit = [&] {
    if (!more()) fail(Code::EofWhileParsingValue, size_);
    if (!is_digit(byte())) fail(Code::InvalidNumber, i + 1);
  };
  if (byte() == '-') ++i;
  require_digit();
  if (byte() == '0') {
    ++i;
    // No leading zeros.
    if (more() && is_digit(byte())) fail(Code::InvalidNumber, i + 1);
  } else {
    while (more() && is_digit(byte())) ++i;
  }
  if (more() && byte() == '.') {
    ++i;
    require_digit();
    while (more() && is_digit(byte())) ++i;
  }
  if (more() && (byte() == 'e' || byte() == 'E')) {
    ++i;
    if (more() && (byte() == '+' || byte() == '-')) ++i;
    require_digit();
    while (more() && is_digit(byte())) ++i;
  }
  pos_ = i;
  return start;
}

// The value of the number text from `start` to the current position.
Number Reader::number_value(std::size_t start) {
  std::string_view text(data_ + start, pos_ - start);
  bool negative = text[0] == '-';
  Number n;
  if (text.find_first_of(".eE") == std::string_view::npos) {
    std::uint64_t magnitude = 0;
    auto r =
        std::from_chars(text.data() + (negative ? 1 : 0), text.data() + text.size(), magnitude);
    if (r.ec == std::errc()) {
      constexpr std::uint64_t kMinSigned = std::uint64_t{1} << 63;
      if (!negative) {
        n.type = Number::Type::Unsigned;
        n.u = magnitude;
        return n;
      }
      // "-0" is a float, as are negative integers beyond 64 bits.
      if (magnitude != 0 && magnitude <= kMinSigned) {
        n.type = Number::Type::Signed;
        n.i = magnitude == kMinSigned ? std::numeric_limits<std::int64_t>::min()
                                      : -static_cast<std::int64_t>(magnitude);
        return n;
      }
    }
  }
  n.type = Number::Type::Float;
  if (!parse_double(text, n.f)) {
    if (!is_underflow(text)) fail(Code::NumberOutOfRange, pos_);
    n.f = negative ? -0.0 : 0.0;
  }
  return n;
}

// --- Scalars --------------------------------------------------------------

void Reader::read_string(std::string& out) {
  if (peek_value_byte() != '"') invalid_type("a string");
  ++pos_;
  out.clear();
  scan_string<true>(&out);
}

bool Reader::read_null() {
  if (peek_value_byte() != 'n') return false;
  ++pos_;
  parse_ident("ull");
  return true;
}

bool Reader::read_bool() {
  int b = peek_value_byte();
  if (b != 't' && b != 'f') invalid_type("a boolean");
  ++pos_;
  parse_ident(b == 't' ? "rue" : "alse");
  return b == 't';
}

Number Reader::read_number() {
  int b = peek_value_byte();
  if (b != '-' && !is_digit(static_cast<unsigned char>(b))) invalid_type("a number");
  return number_value(scan_number());
}

std::uint32_t Reader::read_u32() {
  int b = peek_value_byte();
  if (b != '-' && !is_digit(static_cast<unsigned char>(b))) invalid_type("u32");
  Number n = number_value(scan_number());
  switch (n.type) {
    case Number::Type::Unsigned:
      if (n.u <= std::numeric_limits<std::uint32_t>::max()) return static_cast<std::uint32_t>(n.u);
      invalid_value(describe(n), "u32");
    case Number::Type::Signed:
      invalid_value(describe(n), "u32");
    case Number::Type::Float:
      break;
  }
  fail("invalid type: " + describe(n) + ", expected u32");
}

void Reader::skip_value() {
  // Containers opened by this skip, innermost last; true for an object. The
  // depth budget bounds how many there can be.
  std::array<bool, kMaxDepth> is_object{};
  int open = 0;
  for (;;) {
    int b = peek_value_byte();
    switch (b) {
      case '{':
      case '[':
        open_container(pos_);
        is_object[static_cast<std::size_t>(open++)] = b == '{';
        break;
      case 'n':
        ++pos_;
        parse_ident("ull");
        break;
      case 't':
        ++pos_;
        parse_ident("rue");
        break;
      case 'f':
        ++pos_;
        parse_ident("alse");
        break;
      case '"':
        ++pos_;
        scan_string<false>(nullptr);
        break;
      case '-':
      case '0':
      case '1':
      case '2':
      case '3':
      case '4':
      case '5':
      case '6':
      case '7':
      case '8':
      case '9':
        scan_number();
        break;
      default:
        unexpected(Code::ExpectedSomeValue, pos_);
    }
    // Move to the next value inside the open containers, closing the ones
    // that end here.
    for (;;) {
      if (open == 0) return;
      std::string_view key;
      bool more = is_object[static_cast<std::size_t>(open - 1)] ? next_key(key) : next_element();
      if (more) break;
      --open;
    }
  }
}

void Reader::finish() {
  skip_ws();
  if (pos_ < size_) unexpected(Code::TrailingCharacters, pos_);
}

}  // namespace hostgen::json
