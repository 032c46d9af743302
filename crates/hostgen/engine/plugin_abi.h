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
//                                 (span id 0); stands for the trees that
//                                 the source lexes to, all at the call site
//
// A text run is source that the compiler's lexer of any edition reads back
// as exactly those trees: one space between every two tokens but after a
// Joint punct, and inside delimiters (`f ( a :: b , 'c )`), so that no two
// tokens touch that the tree-by-tree route would not join. Its trees all carry the
// call-site span, none is a None-delimited group, and each punct's spacing is
// what the lexer gives it (Joint only before another punct, or the `'` of a
// lifetime). Everything else crosses tree by tree; a group holding such a
// tree crosses as a group whose stream is split again. Only the engine sends
// text runs (a successful expansion is one run); the input is all trees.
//
// Span id 0 is the call site; any other id is whatever the sender handed out
// (the Rust side: index + 1 into its table of the input's spans). The engine
// copies span ids from input to output and never makes new ones.
//
// The input buffer of `hostgen_plugin_expand` is exactly one stream. Its
// result buffer is
//
//   u8 status
//     status 0 (ok):     stream (the expansion, in text runs unless the
//                        token route was asked for), u32 file count, then per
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

// Runs macro `macro_id` (the values of hostgen::MacroId) on the wire-format
// stream in `input[0, input_len)`. `options` is 0, or kOptionTokenRoute to
// have the expansion sent tree by tree, without text runs (to compare the
// two routes). Stores a newly allocated result buffer in
// `*result` and returns its length. Never throws: an engine panic, any other
// exception or a malformed input comes back as a panic status. Only when not
// even that can be allocated it stores a null pointer and returns 0.
std::size_t hostgen_plugin_expand(std::uint32_t macro_id, std::uint32_t options,
                                  const std::uint8_t* input, std::size_t input_len,
                                  std::uint8_t** result) noexcept;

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

inline constexpr std::uint32_t kOptionTokenRoute = 1;

// A macro id outside the table, for the plug-in's check of the two routes:
// the input is one string literal of Rust source; the output is the
// engine's lexing of it, every token at the call site.
inline constexpr std::uint32_t kLexSourceHook = 0x100;
TokenStream lex_source_hook(const TokenStream& input);

// How the expansion crosses: in text runs where it can, or tree by tree.
enum class Route : std::uint8_t { Text, Tokens };

enum class Status : std::uint8_t { Ok = 0, Panic = 1 };

// Appends the wire form of `stream` to `out`.
void encode_stream(const TokenStream& stream, std::string& out);

// Decodes a buffer that holds exactly one stream, a macro input: text runs
// are refused, as the plug-in never sends them. The error says what is wrong
// and at which byte offset, e.g. "truncated at byte 9".
Result<TokenStream, std::string> decode_stream(std::string_view bytes);

// What one expansion gives back, before and after encoding.
struct Outcome {
  Status status = Status::Ok;
  TokenStream output;              // ok
  std::vector<std::string> files;  // ok
  std::string message;             // panic
};
std::string encode_outcome(const Outcome& outcome, Route route = Route::Text);
// The inverse of encode_outcome; nothing when the bytes are malformed.
std::optional<Outcome> decode_outcome(std::string_view bytes);

// The body of hostgen_plugin_expand with the engine call replaced by
// `expander`, so the error paths can be exercised: decodes `input`, runs
// `expander` (its output and the files it read), and encodes the outcome. Every exception is
// caught: hostgen::Panic gives its message exactly, another std::exception
// "internal error in the hostgen engine: " + what(), anything else
// "internal error in the hostgen engine: unknown exception".
struct Expanded {
  TokenStream output;
  std::vector<std::string> files_read;
};
using Expander = std::function<Expanded(std::uint32_t macro_id, const TokenStream& input)>;
std::string run_guarded(const Expander& expander, std::uint32_t macro_id, std::string_view input,
                        Route route = Route::Text);

// run_guarded for an expander that hands its output to a sink item by item
// (as expand_into does) and returns the files it read: each finished item
// is encoded at once and dropped, so the whole expansion is never held as
// a tree. The bytes are run_guarded's for the same output, after `prefix`
// zero bytes for a header of the caller's own. `reserve` is the result
// buffer's expected size (a hint: refused address space is no failure).
using StreamingExpander = std::function<std::vector<std::string>(
    std::uint32_t macro_id, const TokenStream& input, ItemSink& out)>;
std::string run_guarded_into(const StreamingExpander& expander, std::uint32_t macro_id,
                             std::string_view input, Route route, std::size_t reserve,
                             std::size_t prefix = 0);

}  // namespace hostgen::wire
