// The options every subcommand shares, and their parsing.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "diagnostic.h"

namespace hostgen::cli {

struct Arguments {
  std::optional<std::string> manifest_dir;
  MessageFormat format = MessageFormat::Human;
  ColorChoice colour = ColorChoice::Auto;
  bool help = false;
  // The command's own flags that were given (from the `flags` list).
  std::vector<std::string> flags;
  // The command's own options with a value that were given (from the
  // `value_options` list), as (name, value) in command-line order.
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
// `--help`/`-h`, the command's own boolean `flags`, its own options with a
// value (`value_options`, given as `NAME VALUE` or `NAME=VALUE`), and
// positional arguments. `--` ends the options: everything after it is positional. Any
// other argument starting with `-` (except `-` itself) is an unknown option.
Arguments parse_arguments(const std::vector<std::string>& args,
                          std::initializer_list<std::string_view> flags = {},
                          std::initializer_list<std::string_view> value_options = {});

// Points CARGO_MANIFEST_DIR where relative description paths are to be
// resolved: at --manifest-dir when given; otherwise, outside cargo (the
// variable unset), at the current directory.
void set_manifest_dir(const Arguments& args);

}  // namespace hostgen::cli
