// The options every subcommand shares, and their parsing.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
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
  std::vector<std::string> positional;
  // Set when the arguments are not usable: what to tell the user.
  std::optional<std::string> error;

  bool has_flag(std::string_view flag) const;
};

// Parses a subcommand's arguments: `--manifest-dir DIR`, `--message-format
// human|json`, `--color auto|always|never` (each also as `--option=VALUE`),
// `--help`/`-h`, the command's own boolean `flags`, and positional
// arguments. `--` ends the options: everything after it is positional. Any
// other argument starting with `-` (except `-` itself) is an unknown option.
Arguments parse_arguments(const std::vector<std::string>& args,
                          std::initializer_list<std::string_view> flags = {});

// Points CARGO_MANIFEST_DIR where relative description paths are to be
// resolved: at --manifest-dir when given; otherwise, outside cargo (the
// variable unset), at the current directory.
void set_manifest_dir(const Arguments& args);

}  // namespace hostgen::cli
