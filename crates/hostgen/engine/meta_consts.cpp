/*
 * Turns the two version fields of the macro input into one packed 64-bit number and writes it out
 * as two Rust constants. Parsing reads the whole input before it checks the ranges of the values;
 * syntax errors come back as results, failed assertions leave as Panic. Rendering encodes the
 * packed number as XDR metadata and emits both the number and the bytes.
 */
#include "meta_consts.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "macro_input.h"
#include "tokens/ident.h"
#include "tokens/literal.h"
#include "tokens/template.h"

namespace hostgen {

namespace {

[[noreturn]] void assert_eq_failed(const std::string& left, const std::string& right) {
  throw Panic("assertion `left == right` failed\n  left: " + left + "\n right: " + right);
}

void assert_field_name(const std::string& got, std::string_view want) {
  if (got != want) assert_eq_failed(rust_debug_string(got), rust_debug_string(want));
}

}  // namespace

Result<MetaInput> MetaInput::parse(const TokenStream& input) {
  InputCursor c(input);

  auto field = [&c](std::string_view name) -> Result<std::uint64_t> {
    auto id = c.ident();
    if (!id) return std::move(id).error();
    // The name is checked before the colon is read, so a wrong name panics even if the rest of the
    // field is malformed.
    assert_field_name(id.value(), name);
    if (auto colon = c.punct(':'); !colon) return std::move(colon).error();
    auto value = c.integer();
    if (!value) return value;
    if (auto comma = c.punct(','); !comma) return std::move(comma).error();
    return value;
  };

  auto proto = field("ledger_protocol_version");
  if (!proto) return std::move(proto).error();
  auto pre = field("pre_release_version");
  if (!pre) return std::move(pre).error();
  if (auto end = c.finish(); !end) return std::move(end).error();

  constexpr std::uint64_t kMax32 = 0xffff'ffff;
  // Both range checks come before the shift below, which would drop a protocol's high bits and let
  // a large pre-release number run into the protocol half.
  if (!(pre.value() <= kMax32)) throw Panic("assertion failed: pre <= 0xffff_ffff");
  if (!(proto.value() <= kMax32)) throw Panic("assertion failed: proto <= 0xffff_ffff");
  if (proto.value() != kSupportedProtocolVersion) {
    assert_eq_failed(std::to_string(proto.value()), std::to_string(kSupportedProtocolVersion));
  }
  // For protocol 21 and pre-release 0 this is 21 * 2^32 + 0 = 90194313216.
  return MetaInput{proto.value() << 32 | pre.value()};
}

std::vector<xdr::ScEnvMetaEntry> MetaConstsOutput::to_meta_entries() const {
  return {xdr::ScEnvMetaEntry::interface_version(interface_version)};
}

void MetaConstsOutput::render(RustWriter& out) const {
  std::string bytes;
  for (const auto& entry : to_meta_entries()) {
    auto encoded = xdr::to_xdr(entry, xdr::Limits::none());
    if (!encoded) {
      throw Panic("called `Result::unwrap()` on an `Err` value: " + encoded.error().to_string());
    }
    bytes.append(encoded.value().begin(), encoded.value().end());
  }

  emit<R"(pub const INTERFACE_VERSION: u64 = #interface_version;)">(
      out, "interface_version"_h = Literal::u64_suffixed(interface_version));
  // The array length is taken from the encoded bytes, so the two cannot disagree: 12 bytes give
  // `[u8; 12usize]`.
  emit<R"(pub const XDR: [u8; #len] = * #bytes;)">(out,
                                                   "len"_h = Literal::usize_suffixed(bytes.size()),
                                                   "bytes"_h = Literal::byte_string(bytes));
}

}  // namespace hostgen
