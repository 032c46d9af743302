/*
 * Turns a subcommand's argument list into an Arguments record and lays out help columns from the
 * same OptionInfo rows that drive the parsing. parse_arguments walks the list once by index,
 * because an option may consume the argument after it; the helpers advance that index and report
 * failure through one shared error slot, which ends the walk. Nothing is printed here, so a caller
 * has to look at `error` before it uses the other fields. set_manifest_dir stands apart: it
 * changes the process's environment, so it must run before a relative description path is
 * resolved.
 */
#include "args.h"

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>

#include "platform/platform.h"
#include "wording.h"

namespace hostgen::cli {
namespace {

// The value of the option `args[i]`, which is_option(`name`): given as
// `--name VALUE` or `--name=VALUE`. Gives the value and advances `i` past
// it, or sets `error`.
std::optional<std::string> option_value(const std::vector<std::string>& args, std::size_t& i,
                                        std::string_view name, std::optional<std::string>& error) {
  // Relies on is_option having matched, so a longer argument has '=' right after the name:
  // `--color=never` drops 8 characters and leaves "never". `--color=` yields an empty value, not
  // an error.
  if (args[i] != name) return args[i].substr(name.size() + 1);
  if (i + 1 >= args.size()) {
    error = "option `" + std::string(name) + "` needs a value";
    return std::nullopt;
  }
  // The next argument is taken whatever it looks like: `--manifest-dir --help` names a directory
  // "--help".
  return args[++i];
}

// The '=' belongs to the prefix so that `--colors` is not taken for `--color`.
bool is_option(std::string_view arg, std::string_view name) {
  return arg == name || arg.starts_with(std::string(name) + '=');
}

// Sets `to` to the value named `value` among `choices`, or `error` to the
// invalid_value message.
template <class T>
void choose(std::string_view value, std::string_view option,
            std::initializer_list<std::pair<std::string_view, T>> choices, T& to,
            std::optional<std::string>& error) {
  std::vector<std::string> names;
  for (const auto& [name, choice] : choices) {
    if (name == value) {
      to = choice;
      return;
    }
    names.emplace_back(name);
  }
  // Reached only when no choice matched, so `names` is complete by now and invalid_value is sure
  // to give a message. `to` keeps its default.
  error = invalid_value(value, option, names);
}

}  // namespace

std::optional<std::string> invalid_value(std::string_view value, std::string_view option,
                                         const std::vector<std::string>& choices) {
  if (std::find(choices.begin(), choices.end(), value) != choices.end()) return std::nullopt;
  return "invalid value `" + std::string(value) + "` for `" + std::string(option) + "` (expected " +
         listed(choices, "or") + ")";
}

bool Arguments::has_flag(std::string_view flag) const {
  return std::find(flags.begin(), flags.end(), flag) != flags.end();
}

std::optional<std::string> Arguments::value(std::string_view name) const {
  std::optional<std::string> found;
  for (const auto& [n, v] : values) {
    // No early exit: a later occurrence overwrites an earlier one, so the last option given wins.
    if (n == name) found = v;
  }
  return found;
}

void append_wrapped(std::string& out, std::string_view text, std::size_t column, std::size_t indent,
                    std::size_t width) {
  bool first = true;
  while (!text.empty()) {
    std::size_t space = text.find(' ');
    std::string_view word = text.substr(0, space);
    text = space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
    // The 1 is the space before the word. With width 78 and column 70, a 7-letter word ends
    // exactly at 78 and stays, while an 8-letter one moves down. The first word is never moved,
    // and a word wider than the line is not split.
    if (!first && column + 1 + word.size() > width) {
      out += "\n" + std::string(indent, ' ');
      column = indent;
    } else if (!first) {
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
    first = false;
  }
}

Arguments parse_arguments(const std::vector<std::string>& args, std::span<const OptionInfo> own) {
  Arguments r;
  bool options_ended = false;
  for (std::size_t i = 0; i < args.size() && !r.error; ++i) {
    const std::string& a = args[i];
    // A lone `-` and an empty argument count as positional, and so does everything once `--` was
    // seen.
    if (options_ended || a.empty() || a[0] != '-' || a == "-") {
      r.positional.push_back(a);
      continue;
    }
    if (a == "--") {
      options_ended = true;
    } else if (a == "--help" || a == "-h") {
      r.help = true;
    } else if (is_option(a, "--manifest-dir")) {
      if (auto v = option_value(args, i, "--manifest-dir", r.error)) r.manifest_dir = *v;
    } else if (is_option(a, "--message-format")) {
      if (auto v = option_value(args, i, "--message-format", r.error)) {
        choose(*v, "--message-format",
               {{"human", MessageFormat::Human}, {"json", MessageFormat::Json}}, r.format, r.error);
      }
    } else if (is_option(a, "--color")) {
      if (auto v = option_value(args, i, "--color", r.error)) {
        choose(*v, "--color",
               {{"auto", ColorChoice::Auto},
                {"always", ColorChoice::Always},
                {"never", ColorChoice::Never}},
               r.colour, r.error);
      }
    } else {
      // The command's own option by its name or alias, kept under its name.
      const OptionInfo* known = nullptr;
      // The spelling the user typed. option_value cuts by its length: for `-o=page.html` it must
      // drop 3 characters, not the 9 that `--output=` would take.
      std::string_view given;
      for (const OptionInfo& o : own) {
        for (std::string_view n : {o.name, o.alias}) {
          // A flag must match exactly, so `--fix=yes` is an unknown option; only options with a
          // value accept the `=` form.
          if (known == nullptr && !n.empty() && (o.value.empty() ? a == n : is_option(a, n))) {
            known = &o;
            given = n;
          }
        }
      }
      if (known == nullptr) {
        r.error = "unknown option `" + a + "`";
      } else if (known->value.empty()) {
        r.flags.emplace_back(known->name);
      } else if (auto v = option_value(args, i, given, r.error)) {
        r.values.emplace_back(known->name, *v);
      }
    }
  }
  return r;
}

std::string option_lines(std::span<const OptionInfo> options) {
  constexpr std::size_t kHelpColumn = 28, kWidth = 78;
  std::string out;
  for (const OptionInfo& o : options) {
    std::string left = "  ";
    if (!o.alias.empty()) left += std::string(o.alias) + ", ";
    left += o.name;
    if (!o.value.empty()) left += " " + std::string(o.value);
    out += left;
    // At least one space must separate the columns: a left part of 27 characters still fits with
    // one, while from 28 on the help starts on a line of its own.
    if (left.size() + 1 > kHelpColumn) {
      out += "\n" + std::string(kHelpColumn, ' ');
    } else {
      out += std::string(kHelpColumn - left.size(), ' ');
    }
    append_wrapped(out, o.help, kHelpColumn, kHelpColumn, kWidth);
    out += "\n";
  }
  return out;
}

void set_manifest_dir(const Arguments& args) {
  if (args.manifest_dir) {
    platform::set_environment_variable("CARGO_MANIFEST_DIR", *args.manifest_dir);
    return;
  }
  // A value already in the environment is left alone; only --manifest-dir overrides it.
  if (platform::environment_variable("CARGO_MANIFEST_DIR")) return;
  // Without a current directory the variable stays unset, and a relative
  // path panics as it does in the compiler.
  if (std::optional<std::string> cwd = platform::current_directory()) {
    platform::set_environment_variable("CARGO_MANIFEST_DIR", *cwd);
  }
}

}  // namespace hostgen::cli
