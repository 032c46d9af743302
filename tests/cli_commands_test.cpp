// The commands as declared once: every help text shows the options every
// command shares in the same words, every option a help text shows is one the
// command takes, and every command ends the same way on a panic.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "args.h"
#include "commands.h"
#include "test_support.h"

namespace hostgen::cli {
namespace {

using testing_support::CommandResult;
using testing_support::run_command;

CommandResult hostgen(std::vector<std::string> args) {
  args.insert(args.begin(), HOSTGEN_CLI_PATH);
  return run_command(args);
}

// The block of the main help under `heading`, up to the blank line after it.
std::string block(const std::string& text, const std::string& heading) {
  const std::size_t start = text.find(heading);
  if (start == std::string::npos) return "";
  const std::size_t from = start + heading.size();
  return text.substr(from, text.find("\n\n", from) + 1 - from);
}

TEST(CliCommands, HelpTextsShareTheCommonOptions) {
  const CommandResult main_help = hostgen({"--help"});
  ASSERT_EQ(main_help.exit_code, 0);
  const std::string common = block(main_help.out, "Options of every command:\n");
  ASSERT_NE(common.find("--manifest-dir DIR"), std::string::npos) << main_help.out;
  ASSERT_NE(common.find("--color WHEN"), std::string::npos) << main_help.out;
  // Every macro of the engine, with the input it takes.
  const std::string macros = block(main_help.out, "MACRO is one of:\n");
  for (std::uint32_t id = 0; id < kMacroCount; ++id) {
    const std::string name(macro_name(static_cast<MacroId>(id)));
    EXPECT_NE(macros.find("  " + name + " "), std::string::npos) << name;
  }
  for (const char* name : {"expand", "check", "diff", "doc", "lsp"}) {
    EXPECT_NE(main_help.out.find("\n  hostgen " + std::string(name) + " "), std::string::npos)
        << name;
    const CommandResult help = hostgen({name, "--help"});
    EXPECT_EQ(help.exit_code, 0) << name;
    EXPECT_EQ(help.err, "") << name;
    EXPECT_EQ(help.out.rfind("Usage: hostgen " + std::string(name) + " ", 0), 0u) << help.out;
    // The same words for the shared options in every command, once.
    const std::size_t at = help.out.find(common);
    EXPECT_NE(at, std::string::npos) << name << "\n" << help.out;
    EXPECT_EQ(help.out.find(common, at + 1), std::string::npos) << name;
  }
}

// Every option a command's help shows parses for it, with a value when the
// help names one.
TEST(CliCommands, EveryOptionShownIsTaken) {
  for (const CommandInfo& command : kCommands) {
    std::vector<OptionInfo> shown(command.options.begin(), command.options.end());
    shown.insert(shown.end(), std::begin(kCommonOptions), std::end(kCommonOptions));
    for (const OptionInfo& o : shown) {
      if (o.name == "--") continue;
      const std::string usage_text = usage(command);
      EXPECT_NE(usage_text.find(std::string(o.name)), std::string::npos) << command.name;
      for (std::string_view name : {o.name, o.alias}) {
        if (name.empty()) continue;
        std::vector<std::string> args{std::string(name)};
        if (!o.value.empty())
          args.push_back(name == "--color" ? "never" : name == "--message-format" ? "json" : "x");
        const Arguments parsed = parse_arguments(args, command.options);
        EXPECT_FALSE(parsed.error) << command.name << " " << name << ": " << *parsed.error;
        EXPECT_TRUE(parsed.positional.empty()) << command.name << " " << name;
      }
    }
  }
}

// An alias is kept under its option's name.
TEST(CliCommands, AliasesAreTheirOptions) {
  const CommandInfo* doc = find_command("doc");
  ASSERT_NE(doc, nullptr);
  const Arguments parsed = parse_arguments({"-o", "page.html", "env.json"}, doc->options);
  ASSERT_FALSE(parsed.error);
  EXPECT_EQ(parsed.value("--output"), std::optional<std::string>("page.html"));
  EXPECT_EQ(parsed.positional, std::vector<std::string>{"env.json"});
  EXPECT_FALSE(find_command("frobnicate"));
}

#if !defined(_WIN32)
// A panic ends every command that loads a description alike: exit 101 with
// the compiler's wording (here: a manifest directory that is no Unicode).
TEST(CliCommands, APanicIsExit101ForEveryCommand) {
  const std::string cli = HOSTGEN_CLI_PATH;
  const std::vector<std::string> commands = {
      "expand generate_call_macro_with_all_host_functions '\"env.json\"'",
      "check env.json",
      "diff old.json new.json",
      "doc env.json",
  };
  for (const std::string& c : commands) {
    testing_support::ShellResult r = testing_support::run_shell(
        "CARGO_MANIFEST_DIR=\"$(printf '/tmp/\\377')\" " + cli + " " + c + " 2>&1");
    EXPECT_EQ(r.status, 101) << c << "\n" << r.output;
    EXPECT_EQ(r.output.rfind("error: proc macro panicked\n  = help: message: "
                             "CARGO_MANIFEST_DIR environment variable is required to be set",
                             0),
              0u)
        << c << "\n"
        << r.output;
  }
}
#endif

}  // namespace
}  // namespace hostgen::cli
