// The options every subcommand shares, and their parsing.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "diagnostic.h"

namespace hostgen::cli {

// One option of the command line, as the help texts show it and the parser
// knows it: `value` names its argument ("DIR"), empty for a flag; `alias` is
// another name for it ("-o" for "--output").
struct OptionInfo {
  std::string_view name;
  std::string_view value;
  std::string_view help;
  std::string_view alias = {};
};

// The options every command takes (parse_arguments handles them itself).
inline constexpr OptionInfo kCommonOptions[] = {
    {"--manifest-dir", "DIR",
     "resolve relative description paths against DIR (in place of CARGO_MANIFEST_DIR; outside "
     "cargo, with neither, against the current directory)"},
    {"--message-format", "FORMAT",
     "diagnostics on stderr: human (default) or json, one JSON object a line in rustc's "
     "diagnostic shape"},
    {"--color", "WHEN", "auto (default; off when NO_COLOR is set), always, never"},
    {"--help", "", "print this help and do nothing else", "-h"},
    {"--", "", "ends the options"},
};

struct Arguments {
  std::optional<std::string> manifest_dir;
  MessageFormat format = MessageFormat::Human;
  ColorChoice colour = ColorChoice::Auto;
  bool help = false;
  // The command's own flags that were given.
  std::vector<std::string> flags;
  // The command's own options with a value that were given, as (name,
  // value) in command-line order.
  std::vector<std::pair<std::string, std::string>> values;
  std::vector<std::string> positional;
  // Set when the arguments are not usable: what to tell the user.
  std::optional<std::string> error;

  bool has_flag(std::string_view flag) const;
  // The value of the last `name` option given, if any.
  std::optional<std::string> value(std::string_view name) const;
};

// Parses a subcommand's arguments: `--manifest-dir DIR`, `--message-format
// human|json`, `--color auto|always|never` (each also as `--option=VALUE`),
// `--help`/`-h`, the command's `own` options, and positional arguments. Each
// own option with a value is given as `NAME VALUE` or `NAME=VALUE`, each one
// without is a flag; an alias works as the option's name (a value given by
// alias is kept under the option's name). `--` ends the options: everything
// after it is positional. Any other argument starting with `-` (except `-`
// itself) is an unknown option.
Arguments parse_arguments(const std::vector<std::string>& args, std::span<const OptionInfo> own);

// The usage error for `value` given to `option` when it is none of
// `choices`, "invalid value `x` for `--color` (expected auto, always or
// never)"; nothing when it is one of them.
std::optional<std::string> invalid_value(std::string_view value, std::string_view option,
                                         const std::vector<std::string>& choices);

// Appends `text` to `out` wrapped at `width` columns, continuation lines
// indented by `indent` spaces; `column` is where the text starts.
void append_wrapped(std::string& out, std::string_view text, std::size_t column, std::size_t indent,
                    std::size_t width);

// The help lines of `options`, two columns:
//   "  --manifest-dir DIR        resolve relative ..."
// the help wrapped at 78 columns under its column.
std::string option_lines(std::span<const OptionInfo> options);

// Points CARGO_MANIFEST_DIR where relative description paths are to be
// resolved: at --manifest-dir when given; otherwise, outside cargo (the
// variable unset), at the current directory.
void set_manifest_dir(const Arguments& args);

}  // namespace hostgen::cli
