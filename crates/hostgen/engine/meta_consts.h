// The environment metadata constants: the input of generate_env_meta_consts
// and the two constants it emits.
//
//   ledger_protocol_version: 21, pre_release_version: 0,
// becomes
//   pub const INTERFACE_VERSION: u64 = 90194313216u64;
//   pub const XDR: [u8; 12usize] = *b"\0\0\0\0\0\0\0\x15\0\0\0\0";
#pragma once

#include <cstdint>
#include <vector>

#include "error.h"
#include "protocol_version.h"
#include "tokens/rust_writer.h"
#include "tokens/token.h"
#include "xdr/xdr.h"

namespace hostgen {

// The parsed macro input: the packed interface version, protocol version in
// the upper 32 bits and pre-release number in the lower 32.
struct MetaInput {
  std::uint64_t interface_version;

  // Reads exactly `ledger_protocol_version : INT , pre_release_version : INT ,`
  // (None-delimited groups looked through). A token of the wrong kind, a
  // missing or an extra token is a parse error with the usual macro-parser
  // wording, at the token (at the call site when the input ended). A wrong
  // field name, a value beyond 32 bits or a protocol other than 21 throws
  // Panic with the assertion's message.
  static Result<MetaInput> parse(const TokenStream& input);
};

// What generate_env_meta_consts emits for one MetaInput.
struct MetaConstsOutput {
  std::uint64_t interface_version;

  explicit MetaConstsOutput(const MetaInput& in) : interface_version(in.interface_version) {}

  // The metadata entries to encode: exactly the interface-version entry.
  std::vector<xdr::ScEnvMetaEntry> to_meta_entries() const;

  // Appends `pub const INTERFACE_VERSION: u64 = ...;` and
  // `pub const XDR: [u8; N] = *b"...";` where the byte string holds the XDR
  // encoding of the entries. An encoding failure throws Panic.
  void render(RustWriter& out) const;
};

}  // namespace hostgen
