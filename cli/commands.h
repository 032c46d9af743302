// The hostgen command's subcommands, declared once: each row of kCommands
// gives its name, what its help says, its own options and the function that
// runs it. The command line's parsing, the help texts and the failure
// handling at every command's end are made from the rows.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "args.h"
#include "hostgen.h"
#include "lint/lint.h"

namespace hostgen::cli {

class Reporter;

// Thrown by a command for arguments it cannot use: the message, then the
// command's usage, exit status 2.
struct UsageError {
  std::string message;
};

struct CommandInfo {
  std::string_view name;                // "check"
  std::string_view synopsis;            // "[OPTIONS] PATH..."
  std::string_view summary;             // for the list of commands, wrapped there
  std::string_view about;               // what the command's help says before its options
  std::span<const OptionInfo> options;  // its own; kCommonOptions follow them
  std::string_view after;               // what the help says after the options
  std::string_view writes;  // what it writes to stdout, for a failed write: "the summary"
  // Runs the command on its parsed arguments (help and parse errors are
  // handled before). May throw UsageError, WriteFailed, Panic, bad_alloc.
  int (*run)(const Arguments& args, Reporter& reporter);
};

int run_expand(const Arguments& args, Reporter& reporter);
int run_check(const Arguments& args, Reporter& reporter);
int run_diff(const Arguments& args, Reporter& reporter);
int run_doc(const Arguments& args, Reporter& reporter);

extern const std::span<const CommandInfo> kCommands;

// The command named `name`, if there is one.
const CommandInfo* find_command(std::string_view name);

// `hostgen COMMAND --help`: the synopsis, `about`, the command's options and
// the common ones, `after`.
std::string usage(const CommandInfo& command);
// `hostgen --help`: every command, every macro, the common options.
std::string main_usage();

// Parses `args` (those after the command's name) for `command`, prints its
// help or a usage error, or runs it, with one ending for every command:
// a failed write of its output is exit 2, a panic or memory running out
// 101, any other exception 101 with its text.
int run_command(const CommandInfo& command, const std::vector<std::string>& args);

// Reports every diagnostic of `result`, the check of the description
// `path`, placed in its text; gives whether none of them is an error.
bool report_check(const std::string& path, const lint::CheckResult& result, Reporter& reporter);

// Loads the description at `path` and runs `check`'s rules (all of them, or
// those of lint::Rules::Structure: loading, export names and module sizes),
// reporting what they find through `reporter` exactly as `check` does.
// Gives the records when nothing is an error (warnings are fine), and sets
// `lines`, when given, to the line index of the text read. May throw
// Panic (a relative path without CARGO_MANIFEST_DIR) or std::bad_alloc.
std::optional<Root> load_checked(const std::string& path, Reporter& reporter,
                                 lint::Rules rules = lint::Rules::Structure,
                                 LineIndex* lines = nullptr);

}  // namespace hostgen::cli
