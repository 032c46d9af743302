// `hostgen expand --edition`: the printed text compiles in a package of that
// edition as the macros' tokens do (the compiler reads those as edition 2021
// in every package).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace hostgen {
namespace {

using testing_support::CommandResult;
using testing_support::run_command;
using testing_support::TempDir;

// Runs the built command with `expand` put before the given arguments. Each argument stays its own
// vector element, so the JSON quotes in `"env.json"` are part of the macro input.
CommandResult expand(const std::vector<std::string>& args) {
  std::vector<std::string> argv{HOSTGEN_CLI_PATH, "expand"};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_command(argv);
}

TEST(ExpandEdition, NamesNoEditionRefusesPrintTheSame) {
  const std::string examples = std::string(HOSTGEN_SOURCE_DIR) + "/examples";
  // Each pair is a macro name and its input text: a quoted path, found through `--manifest-dir`,
  // or the metadata fields.
  const std::vector<std::vector<std::string>> calls = {
      {"generate_call_macro_with_all_host_functions", "\"env.json\""},
      {"generate_synth_wasm_expr_type", "\"env.json\""},
      {"generate_synth_dispatch_host_fn_tests", "\"env.json\""},
      {"generate_linear_memory_host_fn_tests", "\"env.json\""},
      {"generate_env_meta_consts", "ledger_protocol_version: 21, pre_release_version: 0,"},
  };
  for (const auto& call : calls) {
    // The run without `--edition` is the baseline. If it fails there is nothing to compare with,
    // so the test stops here.
    CommandResult plain = expand({"--manifest-dir", examples, call[0], call[1]});
    ASSERT_EQ(plain.exit_code, 0) << call[0] << plain.err;
    for (const char* edition : {"2015", "2018", "2021", "2024"}) {
      CommandResult r =
          expand({"--manifest-dir", examples, "--edition", edition, call[0], call[1]});
      EXPECT_EQ(r.exit_code, 0) << call[0] << " " << edition;
      // Comparing inside EXPECT_TRUE keeps a failure short, where EXPECT_EQ would print both
      // expansions.
      EXPECT_TRUE(r.out == plain.out) << call[0] << " differs in edition " << edition;
    }
  }
}

TEST(ExpandEdition, InvalidEditionIsAUsageError) {
  // "02021" would equal 2021 if it were read as a number, so the value has to be matched as text.
  for (const char* edition : {"2023", "21", "x", "", "02021"}) {
    // The macro and its input are valid, which leaves the edition as the only cause of the error.
    CommandResult r = expand({"--edition", edition, "generate_env_meta_consts",
                              "ledger_protocol_version: 21, pre_release_version: 0,"});
    EXPECT_EQ(r.exit_code, 2) << edition;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("error: invalid value `" + std::string(edition) +
                         "` for `--edition` (expected 2015, 2018, 2021 or 2024)\n"),
              std::string::npos)
        << r.err;
  }
}

#if !defined(_WIN32)
// The printed enumeration of a description whose function is named `gen`,
// with a callback that defines the function, compiled by rustc.
TEST(ExpandEdition, PrintedTextCompilesInThePackagesEdition) {
  if (testing_support::run_shell("rustc --version >/dev/null 2>&1").status != 0) {
    GTEST_SKIP() << "rustc is not installed";
  }
  TempDir dir;
  dir.write("env.json",
            testing_support::description_json({testing_support::module_json(
                "m", "m", {testing_support::function_json_args("gen", {{"safe", "U32Val"}})})}));
  // This goes after the printed text because a `macro_rules!` macro must be defined before it is
  // called. The pattern fits one module holding one function with one argument. `r#gen` is a valid
  // call in each edition tried, and gives 1 + 1 = 2.
  const std::string callback = R"(
macro_rules! functions {
    { mod $name:ident $export:literal {
        { $fexport:literal, , , fn $fname:ident($arg:ident: $ty:ident) -> $ret:ident }
    } } => {
        pub fn $fname($arg: u32) -> u32 { $arg + 1 }
    };
}
call_macro_with_all_host_functions!(functions);
fn main() { assert_eq!(r#gen(1), 2); }
)";
  // `options` go to hostgen and `edition` to rustc, so a case can compile text under an edition
  // other than the one it was printed for.
  struct Case {
    std::vector<std::string> options;
    const char* edition;
    bool compiles;
  };
  const Case cases[] = {
      {{}, "2021", true},
      {{}, "2024", false},  // `fn gen` in the text: a reserved keyword there
      {{"--edition", "2024"}, "2024", true},
      {{"--edition", "2024"}, "2021", true},
      {{"--edition", "2015"}, "2015", true},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"--manifest-dir", dir.path().string(),
                             "generate_call_macro_with_all_host_functions", "\"env.json\""});
    CommandResult printed = expand(args);
    ASSERT_EQ(printed.exit_code, 0) << printed.err;
    // Names run p0, p1 and so on, so no case can run a binary left by an earlier one.
    const std::string name = "p" + std::to_string(n++);
    const std::string source = dir.write(name + ".rs", printed.out + callback);
    const std::string binary = (dir.path() / name).string();
    auto compiled = testing_support::run_shell("rustc --edition " + std::string(c.edition) +
                                               " -o " + binary + " " + source);
    // An unexpected success fails the test just as an unexpected compile error does.
    EXPECT_EQ(compiled.status == 0, c.compiles)
        << "edition " << c.edition << " options " << c.options.size() << "\n"
        << compiled.output;
    // A failed `assert_eq!` in `main` panics, which gives a non-zero exit status.
    if (c.compiles && compiled.status == 0) {
      EXPECT_EQ(testing_support::run_shell(binary).status, 0);
    }
  }
}
#endif

}  // namespace
}  // namespace hostgen
