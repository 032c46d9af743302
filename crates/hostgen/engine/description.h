// The host-interface description: records and the loader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error.h"
#include "json/reader.h"
#include "line_index.h"

namespace hostgen {

// Where a value starts in the description's text: its byte offset from 0.
// A record not read from a file (a made one, or a default) has none. Line and
// column are found from the text when a position is shown (LineIndex), so
// that a load keeps one word per position.
struct SourcePosition {
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::size_t offset = kNone;
  bool known() const { return offset != kNone; }
};

struct Arg {
  std::string name;
  std::string type;
  // Where the argument's value, its "name" and its "type" values start.
  SourcePosition at{}, name_at{}, type_at{};
};

struct Function {
  std::string export_;  // JSON "export"
  std::string name;
  std::vector<Arg> args;
  std::string return_;  // JSON "return"
  std::optional<std::string> docs;
  std::optional<std::uint32_t> min_supported_protocol;
  std::optional<std::uint32_t> max_supported_protocol;
  // Where the function's value and the value of each of its members start
  // (an absent member's position stays unknown).
  SourcePosition at{}, export_at{}, name_at{}, args_at{}, return_at{}, docs_at{}, min_at{},
      max_at{};
};

struct Module {
  std::string name;
  std::string export_;  // JSON "export"
  std::vector<Function> functions;
  // Where the module's value and the value of each of its members start.
  SourcePosition at{}, name_at{}, export_at{}, functions_at{};
};

struct Root {
  std::vector<Module> modules;
};

// A member that the record mapping skipped because its key is none of its
// record's keys.
struct SkippedMember {
  std::string_view record;  // "Root", "Module", "Function" or "Arg"
  std::string key;
  SourcePosition at;                         // of the key's opening quote
  std::vector<std::string_view> known_keys;  // the record's keys, in declaration order
};

// The keys of a record ("Root", "Module", "Function" or "Arg") in
// declaration order; none for another name.
//   record_keys("Arg")  -> {"name", "type"}
std::vector<std::string_view> record_keys(std::string_view record);

// Why a description did not load: its file could not be read, or what was
// read is no description.
enum class Failure { Read, Parse };

struct LoadFailure {
  Failure kind;
  // The message each generator of the invocation reports in place of its
  // items, at the literal's span.
  GeneratorError error;
  // When the document did not map: the reader's failure with its code,
  // line, column and offset, for hosts that place the message themselves.
  std::optional<json::Error> json;
};

// What a host asks of a load beyond the records (the macros ask nothing).
struct LoadOptions {
  bool keep_text = false;     // keep the text read, for lines and columns
  bool note_skipped = false;  // note the members the mapping skipped
};

// One load of a description: the records or the failure; the resolved path
// of the file if it was read whole as a regular file (the plug-in makes the
// compiler track it; a FIFO or a device it would block on or read forever);
// the skipped members, those before a failure too (when asked); and the text
// read, whether it parsed or not (when asked).
struct LoadedDescription {
  Result<Root, LoadFailure> root;
  std::vector<std::string> files_read;
  std::vector<SkippedMember> skipped;
  std::optional<LineIndex> text;
};

// Reads the description named by the literal (relative paths against
// CARGO_MANIFEST_DIR). Failures, at the literal's span:
//   Read  "error reading file 'P': <os error>"     when the file cannot be opened
//   Read  "error reading file 'P': not a regular file"  for a FIFO, socket or
//                                   device (never waited on nor read)
//   Read  "error reading file 'P': out of memory"  when the file is too large to hold
//   Read  "error parsing file 'P': <os error>"     when reading stops on an error
//   Parse "error parsing file 'P': <reader error>" for a text that does not map
// where P is the literal's value as written. Panics when a relative path
// meets an unset or non-Unicode CARGO_MANIFEST_DIR.
LoadedDescription load_env_file(const PathLiteral& literal, const LoadOptions& options = {});

// Maps a whole JSON document held in memory to a Root; the error is the
// reader's (its message ends " at line L column C"). When `skipped` is
// given, every member the mapping skipped is appended to it in document
// order, those before a failure too (a linter reports them; the macros never
// ask). load_env_file is this plus opening and reading the file.
Result<Root, json::Error> parse_description(std::string_view json,
                                            std::vector<SkippedMember>* skipped = nullptr);
// The same over a reader, such as a streaming one (load_env_file reads the
// file through one, so that it is never held whole).
Result<Root, json::Error> parse_description(json::Reader& json,
                                            std::vector<SkippedMember>* skipped = nullptr);

}  // namespace hostgen
