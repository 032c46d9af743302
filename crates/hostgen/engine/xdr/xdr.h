// XDR writing (big-endian, 4-byte aligned external data representation) under
// a nesting-depth budget and a byte budget.
//
//   auto bytes = xdr::to_xdr(xdr::ScEnvMetaEntry::interface_version(v), xdr::Limits::none());
//
// Errors are returned, never thrown; this layer never panics.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "base/result.h"

namespace hostgen::xdr {

// The budgets of one encoding run, counted down while encoding.
struct Limits {
  std::uint32_t depth = 0;  // nested encoding steps that may still be entered
  std::size_t len = 0;      // bytes that may still be written

  // No practical limit: both budgets at their type's maximum.
  static constexpr Limits none() {
    return Limits{std::numeric_limits<std::uint32_t>::max(),
                  std::numeric_limits<std::size_t>::max()};
  }

  friend bool operator==(const Limits&, const Limits&) = default;
};

// The error kinds of the layer, in their fixed order. Only Io,
// DepthLimitExceeded and LengthLimitExceeded arise while writing.
enum class ErrorKind : std::uint8_t {
  Invalid,
  Unsupported,
  LengthExceedsMax,
  LengthMismatch,
  NonZeroPadding,
  Utf8Error,  // carries a text-decoding error
  InvalidHex,
  Io,  // carries the sink's I/O error
  DepthLimitExceeded,
  LengthLimitExceeded,
};

// The kind's name as written in the enumeration. Example: "LengthLimitExceeded".
std::string_view kind_name(ErrorKind kind);

// A failure reported by a byte sink.
struct IoError {
  std::string message;
};

class Error {
 public:
  // A kind without a carried error. Utf8Error and Io are made with their
  // own constructors so that they always carry one.
  static Error of(ErrorKind kind) { return Error(kind, {}); }
  static Error utf8(std::string decoding_error) {
    return Error(ErrorKind::Utf8Error, std::move(decoding_error));
  }
  static Error io(IoError error) { return Error(ErrorKind::Io, std::move(error.message)); }

  ErrorKind kind() const { return kind_; }
  // The kind's name alone.
  std::string_view name() const { return kind_name(kind_); }
  // The carried error of Utf8Error and Io; empty for the other kinds.
  const std::string& detail() const { return detail_; }
  // The diagnostic rendering: the kind's name, followed for Utf8Error and Io
  // by the carried error in parentheses. Example: "Io(broken pipe)".
  std::string to_string() const;

  friend bool operator==(const Error&, const Error&) = default;

 private:
  Error(ErrorKind kind, std::string detail) : kind_(kind), detail_(std::move(detail)) {}
  ErrorKind kind_;
  std::string detail_;
};

// A value or an Error; Result<> (void) is plain success or an Error.
template <class T = void>
using Result = hostgen::Result<T, Error>;

// Where encoded bytes go. A sink reports a failure as an IoError, which the
// writer turns into an Io error.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Writes all of `bytes`, or reports why it could not.
  virtual std::optional<IoError> write(std::span<const std::uint8_t> bytes) = 0;
};

// A growable in-memory buffer; never fails.
class VecSink final : public ByteSink {
 public:
  std::optional<IoError> write(std::span<const std::uint8_t> bytes) override {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return std::nullopt;
  }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  std::vector<std::uint8_t> take() { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
};

// A writer over a byte sink with the budgets of one encoding run. Writing
// forwards bytes to the sink unchanged; the encoders charge the budgets
// (consume_len before they write, with_limited_depth around each nested
// step). The sink is borrowed and must outlive the writer.
class Limited {
 public:
  Limited(ByteSink& sink, Limits budgets) : limits(budgets), sink_(&sink) {}

  // The remaining budgets.
  Limits limits;

  ByteSink& inner() { return *sink_; }

  // Forwards `bytes` to the sink; a sink failure gives Io.
  Result<> write_all(std::span<const std::uint8_t> bytes);

  // Charges `n` bytes to the length budget. Gives LengthLimitExceeded, with
  // the budget unchanged, when fewer than `n` bytes remain.
  Result<> consume_len(std::size_t n);

  // Runs one nested encoding step, `step(*this)`, which gives a Result<...>.
  // With no depth left gives DepthLimitExceeded without running the step;
  // otherwise takes one level for the step and gives it back afterwards
  // (saturating at the 32-bit maximum), whatever the step's outcome.
  //
  //   w.with_limited_depth([&](Limited& w) { return write_xdr(x, w); });
  template <class Step>
  auto with_limited_depth(Step&& step) -> std::invoke_result_t<Step&, Limited&> {
    if (limits.depth == 0) return Error::of(ErrorKind::DepthLimitExceeded);
    limits.depth -= 1;
    DepthRestore restore{limits.depth};
    return step(*this);
  }

 private:
  // Gives back the level taken by with_limited_depth, also when the step
  // throws (an allocation failure).
  struct DepthRestore {
    std::uint32_t& depth;
    ~DepthRestore() {
      if (depth != std::numeric_limits<std::uint32_t>::max()) depth += 1;
    }
  };

  ByteSink* sink_;
};

// The kind of an environment-metadata entry; encoded as a signed 32-bit integer.
enum class ScEnvMetaKind : std::int32_t {
  InterfaceVersion = 0,
};

// An XDR union discriminated by ScEnvMetaKind. Its one arm, InterfaceVersion
// (kind 0), carries the packed interface version (protocol << 32 | pre-release).
struct ScEnvMetaEntry {
  struct InterfaceVersion {
    std::uint64_t version;
    friend bool operator==(const InterfaceVersion&, const InterfaceVersion&) = default;
  };

  std::variant<InterfaceVersion> arm;

  static ScEnvMetaEntry interface_version(std::uint64_t version) {
    return ScEnvMetaEntry{InterfaceVersion{version}};
  }

  // The entry's kind, given by the arm it holds.
  ScEnvMetaKind discriminant() const;

  friend bool operator==(const ScEnvMetaEntry&, const ScEnvMetaEntry&) = default;
};

// The encoders. Each charges depth and length as it goes and leaves the
// writer's budgets consistent on failure.
Result<> write_xdr(std::int32_t value, Limited& w);
Result<> write_xdr(std::uint64_t value, Limited& w);
Result<> write_xdr(ScEnvMetaKind value, Limited& w);
Result<> write_xdr(const ScEnvMetaEntry& value, Limited& w);
// No silent integer conversions: a u32, i64, bool or char has no encoder.
template <class T>
Result<> write_xdr(T value, Limited& w) = delete;

// A type that has an encoder.
template <class T>
concept WriteXdr = requires(const T& value, Limited& w) {
  { write_xdr(value, w) } -> std::same_as<Result<>>;
};

// Encodes `value` into a fresh in-memory buffer under `limits`. Gives the
// bytes, or the error (a partly written buffer is discarded).
//
//   to_xdr(std::int32_t{1}, Limits::none()).value() == {0, 0, 0, 1}
template <WriteXdr T>
Result<std::vector<std::uint8_t>> to_xdr(const T& value, Limits limits) {
  VecSink sink;
  Limited w(sink, limits);
  if (auto r = write_xdr(value, w); !r) return r.error();
  return sink.take();
}

}  // namespace hostgen::xdr
