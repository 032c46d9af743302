#include "args.h"

#include <optional>
#include <string>
#include <utility>

#include "platform/platform.h"

namespace hostgen::cli {
namespace {

// An option that takes a value, given as `--name VALUE` or `--name=VALUE`.
// Gives the value and advances `i` past it, or sets `error`.
std::optional<std::string> option_value(const std::vector<std::string>& args, std::size_t& i,
                                        std::string_view name, std::optional<std::string>& error) {
  std::string_view a = args[i];
  if (a.size() > name.size() && a.substr(0, name.size()) == name && a[name.size()] == '=') {
    return std::string(a.substr(name.size() + 1));
  }
  if (i + 1 >= args.size()) {
    error = "option `" + std::string(name) + "` needs a value";
    return std::nullopt;
  }
  return args[++i];
}

bool is_option(std::string_view arg, std::string_view name) {
  return arg == name || (arg.size() > name.size() && arg.substr(0, name.size()) == name &&
                         arg[name.size()] == '=');
}

// Sets `to` to the value named `value` among `choices`, or `error` to a
// message listing them: "invalid value `x` for `--color` (expected auto,
// always or never)".
template <class T>
void choose(std::string_view value, std::string_view option,
            std::initializer_list<std::pair<std::string_view, T>> choices, T& to,
            std::optional<std::string>& error) {
  std::string names;
  std::size_t k = 0;
  for (const auto& [name, choice] : choices) {
    if (name == value) {
      to = choice;
      return;
    }
    if (k != 0) names += k + 1 == choices.size() ? " or " : ", ";
    names += name;
    ++k;
  }
  error = "invalid value `" + std::string(value) + "` for `" + std::string(option) +
          "` (expected " + names + ")";
}

}  // namespace

bool Arguments::has_flag(std::string_view flag) const {
  for (const std::string& f : flags) {
    if (f == flag) return true;
  }
  return false;
}

std::optional<std::string> Arguments::value(std::string_view name) const {
  std::optional<std::string> found;
  for (const auto& [n, v] : values) {
    if (n == name) found = v;
  }
  return found;
}

namespace {

Arguments parse(const std::vector<std::string>& args, std::span<const std::string_view> flags,
                std::span<const std::string_view> value_options) {
  Arguments r;
  bool options_ended = false;
  for (std::size_t i = 0; i < args.size() && !r.error; ++i) {
    const std::string& a = args[i];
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
      bool known = false;
      for (std::string_view o : value_options) {
        if (!known && is_option(a, o)) {
          known = true;
          if (auto v = option_value(args, i, o, r.error)) r.values.emplace_back(o, *v);
        }
      }
      for (std::string_view f : flags) {
        if (a == f) {
          r.flags.push_back(a);
          known = true;
        }
      }
      if (!known) r.error = "unknown option `" + a + "`";
    }
  }
  return r;
}

// Appends `text` to `out` wrapped at `width` columns, continuation lines
// indented by `indent` spaces; `column` is where the text starts.
void append_wrapped(std::string& out, std::string_view text, std::size_t column, std::size_t indent,
                    std::size_t width) {
  bool first = true;
  while (!text.empty()) {
    std::size_t space = text.find(' ');
    std::string_view word = text.substr(0, space);
    text = space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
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

}  // namespace

Arguments parse_arguments(const std::vector<std::string>& args,
                          std::initializer_list<std::string_view> flags,
                          std::initializer_list<std::string_view> value_options) {
  return parse(args, std::span<const std::string_view>(flags.begin(), flags.size()),
               std::span<const std::string_view>(value_options.begin(), value_options.size()));
}

Arguments parse_arguments(const std::vector<std::string>& args, std::span<const OptionInfo> own) {
  std::vector<std::string_view> flags, values;
  for (const OptionInfo& o : own) {
    std::vector<std::string_view>& into = o.value.empty() ? flags : values;
    into.push_back(o.name);
    if (!o.alias.empty()) into.push_back(o.alias);
  }
  Arguments r = parse(args, flags, values);
  for (const OptionInfo& o : own) {
    if (o.alias.empty()) continue;
    for (std::string& f : r.flags) {
      if (f == o.alias) f = std::string(o.name);
    }
    for (auto& [name, value] : r.values) {
      if (name == o.alias) name = std::string(o.name);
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
  if (platform::environment_variable("CARGO_MANIFEST_DIR")) return;
  // Without a current directory the variable stays unset, and a relative
  // path panics as it does in the compiler.
  if (std::optional<std::string> cwd = platform::current_directory()) {
    platform::set_environment_variable("CARGO_MANIFEST_DIR", *cwd);
  }
}

}  // namespace hostgen::cli
