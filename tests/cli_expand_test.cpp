#include <gtest/gtest.h>

#include "test_support.h"
#include "tokens/lexer.h"

namespace hostgen {
namespace {

using testing_support::CommandResult;
using testing_support::run_command;
using testing_support::TempDir;
using testing_support::tokens_match;

CommandResult expand(const std::vector<std::string>& args, std::string_view stdin_text = {}) {
  std::vector<std::string> argv{HOSTGEN_CLI_PATH, "expand"};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_command(argv, stdin_text);
}

TEST(CliExpand, MetaConstantsFromArgumentAndFromStdin) {
  const char* input = "ledger_protocol_version: 21, pre_release_version: 0,";
  for (const CommandResult& r :
       {expand({"generate_env_meta_consts", input}), expand({"generate_env_meta_consts"}, input)}) {
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    auto lexed = lex(r.out);
    ASSERT_TRUE(lexed.tokens) << r.out;
    EXPECT_TRUE(tokens_match(*lexed.tokens, R"(
        pub const INTERFACE_VERSION: u64 = 90194313216u64;
        pub const XDR: [u8; 12usize] = *b"\x00\x00\x00\x00\x00\x00\x00\x15\x00\x00\x00\x00";)"));
  }
}

TEST(CliExpand, InputThatDoesNotLexIsAUsageError) {
  struct Case {
    std::string input;
    std::string message;
  };
  const Case cases[] = {
      {"\"abc", "error: unterminated double quote string\n --> <input>:1:1\n"},
      {"a\n  /* open", "error: unterminated block comment\n --> <input>:2:3\n"},
      {"( ]", "error: mismatched closing delimiter: `]`\n --> <input>:1:3\n"},
      {"{", "error: this file contains an unclosed delimiter\n --> <input>:1:1\n"},
      {"\"a\" \xff", "error: invalid UTF-8 in input\n --> <input>:1:5\n"},
      {"x \x07", "error: unknown start of token: \\u{7}\n --> <input>:1:3\n"},
  };
  for (const auto& c : cases) {
    CommandResult r = expand({"generate_call_macro_with_all_host_functions", c.input});
    EXPECT_EQ(r.exit_code, 2) << c.input;
    EXPECT_EQ(r.err, c.message) << c.input;
    EXPECT_EQ(r.out, "");
  }
}

TEST(CliExpand, CompileErrorsAreReportedWithTheirLocation) {
  struct Case {
    std::string input;
    std::string message;
  };
  const Case cases[] = {
      {"", "error: unexpected end of input, expected string literal\n --> <input>:1:1\n"},
      {"\"a.json\"\n  \"b.json\"", "error: unexpected token\n --> <input>:2:3\n"},
      {"\"a.json\" ,", "error: unexpected token\n --> <input>:1:10\n"},
      {"b\"a.json\"", "error: expected string literal\n --> <input>:1:1\n"},
      {"42", "error: expected string literal\n --> <input>:1:1\n"},
  };
  for (const char* macro :
       {"generate_call_macro_with_all_host_functions", "generate_synth_wasm_expr_type",
        "generate_synth_dispatch_host_fn_tests", "generate_linear_memory_host_fn_tests"}) {
    for (const auto& c : cases) {
      CommandResult r = expand({macro, c.input});
      EXPECT_EQ(r.exit_code, 1) << macro << " " << c.input;
      EXPECT_EQ(r.err, c.message) << macro << " " << c.input;
      EXPECT_NE(r.out.find("::core::compile_error!"), std::string::npos) << r.out;
    }
  }
}

TEST(CliExpand, MissingDescriptionIsNamedAsWritten) {
  TempDir dir;
  CommandResult r = expand({"generate_synth_dispatch_host_fn_tests", "--manifest-dir",
                            dir.path().string(), "  \"nope.json\""});
  EXPECT_EQ(r.exit_code, 1);
  const std::string one =
      "error: error reading file 'nope.json': No such file or directory (os error 2)\n"
      " --> <input>:1:3\n";
  EXPECT_EQ(r.err, one + one + one);
}

TEST(CliExpand, PanicsExitWith101) {
  CommandResult r =
      expand({"generate_env_meta_consts", "ledger_protocol_version: 20, pre_release_version: 0,"});
  EXPECT_EQ(r.exit_code, 101);
  EXPECT_EQ(r.err,
            "error: proc macro panicked\n"
            "  = help: message: assertion `left == right` failed\n  left: 20\n right: 21\n");
  EXPECT_EQ(r.out, "");
}

TEST(CliExpand, UsageErrors) {
  EXPECT_EQ(expand({}).exit_code, 2);
  EXPECT_EQ(expand({"generate_everything", "\"a\""}).exit_code, 2);
  EXPECT_EQ(expand({"generate_env_meta_consts", "a", "b"}).exit_code, 2);
  EXPECT_EQ(expand({"generate_env_meta_consts", "--manifest-dir"}).exit_code, 2);
  EXPECT_EQ(run_command({HOSTGEN_CLI_PATH, "frobnicate"}).exit_code, 2);
  EXPECT_EQ(run_command({HOSTGEN_CLI_PATH}).exit_code, 2);
  CommandResult help = run_command({HOSTGEN_CLI_PATH, "--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.out.find("hostgen expand MACRO"), std::string::npos);
  CommandResult expand_help = expand({"--help"});
  EXPECT_EQ(expand_help.exit_code, 0);
  EXPECT_NE(expand_help.out.find("--manifest-dir"), std::string::npos);
}

}  // namespace
}  // namespace hostgen
