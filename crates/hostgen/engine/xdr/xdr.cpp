/*
 * Encodes metadata entries as big-endian XDR into a sink, under limits on nesting depth and total
 * length. Each write_xdr overload opens a depth level, directly or through write_field, and
 * composite values call the overloads of their parts, so levels nest. The first failing step's
 * Error is returned through its callers, and nothing here takes back bytes already written.
 */
#include "xdr/xdr.h"

#include <array>

namespace hostgen::xdr {

std::string_view kind_name(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::Invalid:
      return "Invalid";
    case ErrorKind::Unsupported:
      return "Unsupported";
    case ErrorKind::LengthExceedsMax:
      return "LengthExceedsMax";
    case ErrorKind::LengthMismatch:
      return "LengthMismatch";
    case ErrorKind::NonZeroPadding:
      return "NonZeroPadding";
    case ErrorKind::Utf8Error:
      return "Utf8Error";
    case ErrorKind::InvalidHex:
      return "InvalidHex";
    case ErrorKind::Io:
      return "Io";
    case ErrorKind::DepthLimitExceeded:
      return "DepthLimitExceeded";
    case ErrorKind::LengthLimitExceeded:
      return "LengthLimitExceeded";
  }
  return "Invalid";  // unreachable: every enumerator is handled above
}

// Only Utf8Error and Io append their detail, in parentheses even when it is empty.
std::string Error::to_string() const {
  std::string out(name());
  if (kind_ == ErrorKind::Utf8Error || kind_ == ErrorKind::Io) {
    out += '(';
    out += detail_;
    out += ')';
  }
  return out;
}

// The sink reports failure by a truthy result, the reverse of Result. No length is charged here,
// so callers must call consume_len first.
Result<> Limited::write_all(std::span<const std::uint8_t> bytes) {
  if (auto failure = sink_->write(bytes)) return Error::io(std::move(*failure));
  return {};
}

// A refused charge leaves the budget as it was. With 8 left, charging 8 passes and leaves 0;
// charging 4 more then fails.
Result<> Limited::consume_len(std::size_t n) {
  if (limits.len < n) return Error::of(ErrorKind::LengthLimitExceeded);
  limits.len -= n;
  return {};
}

namespace {

// Writes a fixed-size big-endian field as one nested step: the length is
// charged before anything reaches the sink.
template <std::size_t N>
Result<> write_field(const std::array<std::uint8_t, N>& bytes, Limited& w) {
  return w.with_limited_depth([&](Limited& w) -> Result<> {
    if (auto r = w.consume_len(N); !r) return r;
    return w.write_all(bytes);
  });
}

// Fills from the last byte back, whatever the host's byte order: 0x01020304 with N = 4 gives 01 02
// 03 04.
template <std::size_t N, class U>
std::array<std::uint8_t, N> big_endian(U v) {
  std::array<std::uint8_t, N> out{};
  for (std::size_t i = 0; i < N; ++i) {
    out[N - 1 - i] = static_cast<std::uint8_t>(v & 0xffu);
    v >>= 8;
  }
  return out;
}

}  // namespace

Result<> write_xdr(std::int32_t value, Limited& w) {
  // Two's complement bytes of the value, as XDR's signed integer.
  return write_field(big_endian<4>(static_cast<std::uint32_t>(value)), w);
}

Result<> write_xdr(std::uint64_t value, Limited& w) {
  return write_field(big_endian<8>(value), w);
}

Result<> write_xdr(ScEnvMetaKind value, Limited& w) {
  return w.with_limited_depth(
      [&](Limited& w) { return write_xdr(static_cast<std::int32_t>(value), w); });
}

// The visitor has no catch-all, so an arm type added to the variant must be handled here to
// compile.
ScEnvMetaKind ScEnvMetaEntry::discriminant() const {
  struct Kind {
    ScEnvMetaKind operator()(const InterfaceVersion&) const {
      return ScEnvMetaKind::InterfaceVersion;
    }
  };
  return std::visit(Kind{}, arm);
}

// The discriminant goes first and takes three nested levels: entry, kind and field. If it fails,
// the arm is not written.
Result<> write_xdr(const ScEnvMetaEntry& value, Limited& w) {
  return w.with_limited_depth([&](Limited& w) -> Result<> {
    if (auto r = write_xdr(value.discriminant(), w); !r) return r;
    struct Arm {
      Limited& w;
      Result<> operator()(const ScEnvMetaEntry::InterfaceVersion& v) const {
        return write_xdr(v.version, w);
      }
    };
    return std::visit(Arm{w}, value.arm);
  });
}

}  // namespace hostgen::xdr
