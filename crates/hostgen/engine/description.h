// The host-interface description: records and the loader.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "error.h"

namespace hostgen {

struct Arg {
  std::string name;
  std::string type;
};

struct Function {
  std::string export_;  // JSON "export"
  std::string name;
  std::vector<Arg> args;
  std::string return_;  // JSON "return"
  std::optional<std::string> docs;
  std::optional<std::uint32_t> min_supported_protocol;
  std::optional<std::uint32_t> max_supported_protocol;
  // Where the function's JSON value starts (1-based; 0 when not from a file).
  std::uint32_t line = 0;
  std::uint32_t column = 0;
};

struct Module {
  std::string name;
  std::string export_;  // JSON "export"
  std::vector<Function> functions;
};

struct Root {
  std::vector<Module> modules;
};

// Reads the description named by the literal (relative paths against
// CARGO_MANIFEST_DIR). Errors, at the literal's span:
//   "error reading file 'P': <os error>"     when the file cannot be opened
//   "error reading file 'P': not a regular file"  for a FIFO, socket or device
//                                            (never waited on nor read)
//   "error parsing file 'P': <reader error>" for everything after opening
// where P is the literal's value as written. Panics when a relative path
// meets an unset or non-Unicode CARGO_MANIFEST_DIR.
Result<Root> load_env_file(PathLiteral literal);

// Maps a whole JSON document held in memory to a Root; the error is the
// reader's message (ending " at line L column C" where it has a place).
// load_env_file is this plus opening and reading the file.
// While alive, records on this thread the resolved path of every file that
// load_env_file opened (the plug-in makes the compiler track them). Nests.
class ReadLog {
 public:
  ReadLog();
  ~ReadLog();
  ReadLog(const ReadLog&) = delete;
  ReadLog& operator=(const ReadLog&) = delete;
  const std::vector<std::string>& paths() const { return paths_; }
  // Called by the loader.
  static void record(const std::string& resolved_path);

 private:
  std::vector<std::string> paths_;
  ReadLog* outer_;
};

struct ParseOutcome {
  std::optional<Root> root;
  std::string error;
};
ParseOutcome parse_description(std::string_view json);

}  // namespace hostgen
