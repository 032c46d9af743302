// The boundary between the engine and the Rust proc-macro crate: one C
// function that runs a macro, one that frees its result, and the binary wire
// format that carries token streams both ways.
//
// Wire format. Every integer is little-endian.
//
//   stream  := u32 count, then `count` trees
//   tree    := u8 tag, u32 span id, payload
//     tag 0  plain identifier   payload: u32 len, `len` bytes of UTF-8 text
//     tag 1  raw identifier     payload: as tag 0 (text without the `r#`)
//     tag 2  punct, Alone       payload: one byte, the ASCII character
//     tag 3  punct, Joint       payload: one byte, the ASCII character
//     tag 4  literal            payload: u32 len, `len` bytes of source text
//     tag 5  group ( )          payload: stream
//     tag 6  group { }          payload: stream
//     tag 7  group [ ]          payload: stream
//     tag 8  group, no delimiter  payload: stream
//     tag 9  text run           payload: u32 len, `len` bytes of Rust source
//                                 (span id 0); stands for the tokens that
//                                 the source lexes to, all at the call site
//
// Only the engine sends text runs; the input is all trees. The expansion
// is text runs of the items the generators wrote (tokens/rust_writer.h:
// source that the compiler's lexer of any edition reads back as exactly
// the tokens written) and, between them, the trees of each compile error
// (the only output at spans of the input), in the order the generators
// produced them.
//
// Span id 0 is the call site; any other id is whatever the sender handed out
// (the Rust side: index + 1 into its table of the input's spans). The engine
// copies span ids from input to output and never makes new ones.
//
// The input buffer of `hostgen_plugin_expand` is exactly one stream. Its
// result buffer is
//
//   u8 status
//     status 0 (ok):     stream (the expansion), u32 file count, then per
//                        file u32 len + UTF-8 path (each file the expansion
//                        read, resolved, in first-read order, no repeats)
//     status 1 (panic):  u32 len + UTF-8 message (the panic's exact text)
//
// Decoding is bounds-checked throughout and bounds group nesting at
// kMaxWireDepth, so malformed bytes give an error, never a crash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "item_sink.h"
#include "tokens/token.h"

extern "C" {

// Runs the macro named `name[0, name_len)` (macro_name() of one of the
// engine's macros) on the wire-format stream in `input[0, input_len)`.
// Stores a newly allocated result buffer in `*result` and returns its
// length. Never throws: an engine panic, any other exception, an unknown
// macro or a malformed input comes back as a panic status. Only when not
// even that can be allocated it stores a null pointer and returns 0.
std::size_t hostgen_plugin_expand(const char* name, std::size_t name_len, const std::uint8_t* input,
                                  std::size_t input_len, std::uint8_t** result) noexcept;

// Frees a result buffer of hostgen_plugin_expand (null is accepted).
void hostgen_plugin_free(std::uint8_t* result, std::size_t len) noexcept;

}  // extern "C"

namespace hostgen::wire {

// Deepest group nesting that a stream may have on the wire; the Rust side
// refuses deeper input before it gets here.
inline constexpr std::size_t kMaxWireDepth = 256;

enum class Tag : std::uint8_t {
  Ident = 0,
  RawIdent = 1,
  PunctAlone = 2,
  PunctJoint = 3,
  Literal = 4,
  GroupParenthesis = 5,
  GroupBrace = 6,
  GroupBracket = 7,
  GroupNone = 8,
  Text = 9,
};

enum class Status : std::uint8_t { Ok = 0, Panic = 1 };

// Appends the wire form of `stream` to `out`.
void encode_stream(const TokenStream& stream, std::string& out);

// Decodes a buffer that holds exactly one stream, a macro input: text runs
// are refused, as the plug-in never sends them. The error says what is wrong
// and at which byte offset, e.g. "truncated at byte 9".
Result<TokenStream, std::string> decode_stream(std::string_view bytes);

// What one expansion gives back, decoded: text runs lexed, every tree at
// its span.
struct Outcome {
  Status status = Status::Ok;
  TokenStream output;              // ok
  std::vector<std::string> files;  // ok
  std::string message;             // panic
};
// Reads a result buffer; nothing when the bytes are malformed.
std::optional<Outcome> decode_outcome(std::string_view bytes);

// The body of hostgen_plugin_expand with the engine call replaced by
// `expander`, so that its error paths can be exercised: decodes `input`,
// runs `expander`, which hands its output to a sink item by item (as
// expand_into does) and returns the files it read, and encodes the outcome.
// Each finished item is written straight into the result. Every exception
// is caught: hostgen::Panic gives its message exactly, another
// std::exception "internal error in the hostgen engine: " + what(),
// anything else "internal error in the hostgen engine: unknown exception";
// the items written before are then dropped. The result starts after
// `prefix` zero bytes for a header of the caller's own; `reserve` is its
// expected size (a hint: refused address space is no failure).
using Expander = std::function<std::vector<std::string>(std::string_view macro,
                                                        const TokenStream& input, ItemSink& out)>;
std::string run_guarded(const Expander& expander, std::string_view macro, std::string_view input,
                        std::size_t reserve = 0, std::size_t prefix = 0);

}  // namespace hostgen::wire
