/*
 * Runs the hostgen program as a child process and checks what a caller sees of `expand`: exit
 * status, stdout and stderr. The helper `expand` builds the command line, `run_command` returns a
 * `CommandResult`, and `first_lines` cuts stderr down where a case fixes only a diagnostic's
 * header and location. The cases tell four outcomes apart: 0 for an expansion, 1 for a compile
 * error of the macro, 2 for a bad command line or input that does not lex, 101 for a panic. Tests
 * that need a description of their own write it to a `TempDir` and name that directory with
 * `--manifest-dir`.
 */
#include <gtest/gtest.h>

#include "test_support.h"
#include "tokens/lexer.h"

namespace hostgen {
namespace {

using testing_support::CommandResult;
using testing_support::run_command;
using testing_support::TempDir;
using testing_support::tokens_match;

// The first `n` lines of a text: a diagnostic's header and location.
std::string first_lines(const std::string& text, int n) {
  // `end` is where the next search starts and also the length of the prefix kept. As it steps past
  // each newline, the newline stays in the result: "a\nb\nc" with n = 2 gives "a\nb\n", so
  // expected texts must end in a newline too.
  std::size_t end = 0;
  for (int i = 0; i < n; ++i) {
    end = text.find('\n', end);
    // A text with fewer newlines than asked for comes back whole. Without this return, `++end`
    // would wrap from npos to 0 and the search would start over at the first line.
    if (end == std::string::npos) return text;
    ++end;
  }
  return text.substr(0, end);
}

// `args` is whatever follows the word `expand`, options and macro in the order under test. The
// macro input is Rust tokens, so a description's path is passed with its double quotes as part of
// the argument.
CommandResult expand(const std::vector<std::string>& args, std::string_view stdin_text = {}) {
  std::vector<std::string> argv{HOSTGEN_CLI_PATH, "expand"};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_command(argv, stdin_text);
}

// The list of macros is the engine's table: every name, in table order,
// each one the command expands; nothing else is accepted with it.
TEST(CliExpand, ListPrintsTheMacroTable) {
  CommandResult r = expand({"--list"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // The expected list is built from the engine's own table, so a macro added there needs no change
  // here as long as `--list` prints it.
  std::string want;
  for (std::uint32_t i = 0; i < kMacroCount; ++i) {
    want += std::string(macro_name(static_cast<MacroId>(i))) + "\n";
  }
  EXPECT_EQ(r.out, want);
  std::size_t file_driven = 0;
  // Walks the output line by line, with `end` at each newline, and looks every printed name up
  // again: this checks that `macro_by_name` knows the names that `macro_name` gives.
  for (std::size_t at = 0, end; (end = r.out.find('\n', at)) != std::string::npos; at = end + 1) {
    const std::optional<MacroId> id = macro_by_name(r.out.substr(at, end - at));
    ASSERT_TRUE(id) << r.out.substr(at, end - at);
    file_driven += reads_description(*id) ? 1 : 0;
  }
  // A new macro that reads no description changes this count and has to be allowed for here.
  EXPECT_EQ(file_driven, kMacroCount - 1) << "all but the constants read a description";
  // `--list` is refused with a macro after it as well as with a macro before it and an input
  // behind, so the position of the option does not matter.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--list", "generate_env_meta_consts"},
        std::vector<std::string>{"generate_env_meta_consts", "--list", "x"}}) {
    CommandResult refused = expand(args);
    EXPECT_EQ(refused.exit_code, 2) << args[0];
    EXPECT_EQ(first_lines(refused.err, 1), "error: `--list` takes no macro or input\n");
    EXPECT_EQ(refused.out, "");
  }
}

TEST(CliExpand, MetaConstantsFromArgumentAndFromStdin) {
  // The version fills the upper 32 bits of the expected constant: 21 * 2^32 = 90194313216. The
  // pre-release number 0 adds nothing to it.
  const char* input = "ledger_protocol_version: 21, pre_release_version: 0,";
  // Both ways of passing the input have to give the same result. Both commands have already run
  // when the first check is made, since the list is built before the loop starts.
  for (const CommandResult& r :
       {expand({"generate_env_meta_consts", input}), expand({"generate_env_meta_consts"}, input)}) {
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The output is lexed and compared as tokens, so its spacing and line breaks are free to
    // change. The expected text is a raw string because its backslashes are Rust escapes, to be
    // read by the lexer and not by C++.
    auto lexed = lex(r.out);
    ASSERT_TRUE(lexed) << r.out;
    EXPECT_TRUE(tokens_match(lexed.value(), R"(
        pub const INTERFACE_VERSION: u64 = 90194313216u64;
        pub const XDR: [u8; 12usize] = *b"\x00\x00\x00\x00\x00\x00\x00\x15\x00\x00\x00\x00";)"));
  }
}

TEST(CliExpand, LiteralWithANonAsciiSuffixIsOneToken) {
  // The compiler lexes `21\u00fc` as one literal whose suffix is `\u00fc`: the
  // constants read its value, as the plug-in does with the compiler's token.
  // On stdin: Windows hands arguments over in UTF-16, and the test's
  // process launcher may not.
  CommandResult r = expand({"generate_env_meta_consts"},
                           "ledger_protocol_version: 21\u00fc, pre_release_version: 0,");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  auto lexed = lex(r.out);
  ASSERT_TRUE(lexed) << r.out;
  // The same tokens as for a plain `21`: the suffix leaves no trace in the output.
  EXPECT_TRUE(tokens_match(lexed.value(), R"(
      pub const INTERFACE_VERSION: u64 = 90194313216u64;
      pub const XDR: [u8; 12usize] = *b"\x00\x00\x00\x00\x00\x00\x00\x15\x00\x00\x00\x00";)"));
}

// Function names by the identifier rules of the compiler (Unicode 17.0): a
// valid one reaches the output, an invalid one panics with its `{:?}` form,
// where every character that shows as nothing is an escape.
TEST(CliExpand, FunctionNamesFollowTheCompilersIdentifiers) {
  struct Case {
    const char* name;     // JSON text
    const char* message;  // the panic's message; nullptr: the name is valid
  };
  const Case cases[] = {
      {"\\ud803\\udd4a", nullptr},   // U+10D4A, new in 16.0
      {"x\\ud802\\udd40", nullptr},  // U+10940, new in 17.0
      {"a\\u200db", nullptr},        // a joiner continues a name since 15.1
      {"\\u0301a\\u00adb\\ufeff\\u2028",
       "`\"\\u{301}a\\u{ad}b\\u{feff}\\u{2028}\"` is not a valid identifier"},
      {"a\\u061c\\u200e\\u200f\\u00a0",
       "`\"a\\u{61c}\\u{200e}\\u{200f}\\u{a0}\"` is not a valid identifier"},
      {"\\ud803\\udd40", "`\"\U00010D40\"` is not a valid identifier"},  // a digit, printed
  };
  TempDir dir;
  for (const Case& c : cases) {
    const std::string text = testing_support::description_json(
        {testing_support::module_json("m", "m", {testing_support::function_json(c.name, {})})});
    dir.write("env.json", text);
    CommandResult r = expand({"generate_call_macro_with_all_host_functions", "--manifest-dir",
                              dir.path().string(), "\"env.json\""});
    if (c.message == nullptr) {
      EXPECT_EQ(r.exit_code, 0) << c.name << "\n" << r.err;
      // For a valid name it is enough that some function was written; the name itself is not
      // compared.
      EXPECT_NE(r.out.find(" fn "), std::string::npos) << r.out;
    } else {
      EXPECT_EQ(r.exit_code, 101) << c.name;
      // The search text holds the member with its value, because the module has a name as well and
      // `"name"` alone would not single out the function's.
      const std::string place =
          testing_support::line_column_of(text, std::string("\"name\": \"") + c.name + "\"");
      // The description has to be on one line for the column arithmetic below: what follows "1:"
      // is then the column alone, which `stoul` can read.
      ASSERT_EQ(place.substr(0, 2), "1:") << text;
      // The value's quote, after `"name": `.
      const std::string at = "1:" + std::to_string(std::stoul(place.substr(2)) + 8);
      // The whole of stderr is compared, so the panic must be the only thing reported, with the
      // name in its escaped form and the place in the file as written.
      EXPECT_EQ(r.err, "error: proc macro panicked\n  = help: message: " + std::string(c.message) +
                           " (function name at env.json:" + at + ")\n");
    }
  }
}

TEST(CliExpand, InputThatDoesNotLexIsAUsageError) {
  struct Case {
    std::string input;
    std::string message;
  };
  // Each error is placed where the offending token starts, not where the input ends: the comment
  // left open after "a\n  " is at 2:3, and the unclosed brace at 1:1.
  const Case cases[] = {
    {"\"abc", "error: unterminated double quote string\n --> <input>:1:1\n"},
    {"a\n  /* open", "error: unterminated block comment\n --> <input>:2:3\n"},
    {"( ]", "error: mismatched closing delimiter: `]`\n --> <input>:1:3\n"},
    {"{", "error: this file contains an unclosed delimiter\n --> <input>:1:1\n"},
#if !defined(_WIN32)  // Windows passes arguments as UTF-16: no invalid bytes
    {"\"a\" \xff", "error: invalid UTF-8 in input\n --> <input>:1:5\n"},
#endif
    {"x \x07", "error: unknown start of token: \\u{7}\n --> <input>:1:3\n"},
  };
  for (const auto& c : cases) {
    CommandResult r = expand({"generate_call_macro_with_all_host_functions", c.input});
    EXPECT_EQ(r.exit_code, 2) << c.input;
    EXPECT_EQ(first_lines(r.err, 2), c.message) << c.input;
    // Input that does not lex never reaches the macro, so nothing is written to stdout. A compile
    // error, in contrast, does leave output there.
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
  // These macros take one string literal and nothing else, so they share one table of cases. No
  // a.json is written for them: a leftover token has to be reported rather than the missing file.
  for (const char* macro :
       {"generate_call_macro_with_all_host_functions", "generate_synth_wasm_expr_type",
        "generate_synth_dispatch_host_fn_tests", "generate_linear_memory_host_fn_tests"}) {
    for (const auto& c : cases) {
      CommandResult r = expand({macro, c.input});
      EXPECT_EQ(r.exit_code, 1) << macro << " " << c.input;
      EXPECT_EQ(first_lines(r.err, 2), c.message) << macro << " " << c.input;
      // Besides the diagnostic on stderr, the expansion itself carries the error as a
      // `compile_error!` call on stdout.
      EXPECT_NE(r.out.find("::core::compile_error!"), std::string::npos) << r.out;
    }
  }
}

// A compile error underlines the whole token it is at: a literal or a raw
// identifier as written, punctuation and a group's delimiter one character.
TEST(CliExpand, CompileErrorsUnderlineTheirToken) {
  struct Case {
    const char* macro;
    const char* input;
    const char* excerpt;
  } cases[] = {
      {"generate_call_macro_with_all_host_functions", "\"a.json\" r#abc",
       "1 | \"a.json\" r#abc\n  |          ^^^^^\n"},
      {"generate_call_macro_with_all_host_functions", "\"a.json\" (x)",
       "1 | \"a.json\" (x)\n  |          ^\n"},
      {"generate_call_macro_with_all_host_functions", "\"a.json\" \"\u00e9\"",
       "1 | \"a.json\" \"\u00e9\"\n  |          ^^^\n"},
      {"generate_env_meta_consts", "ledger_protocol_version; 21, pre_release_version: 0,",
       "1 | ledger_protocol_version; 21, pre_release_version: 0,\n  |                        ^\n"},
  };
  for (const Case& c : cases) {
    CommandResult r = expand({c.macro, c.input});
    EXPECT_EQ(r.exit_code, 1) << c.input;
    EXPECT_NE(r.err.find(c.excerpt), std::string::npos) << c.input << "\n" << r.err;
  }
}

TEST(CliExpand, JsonAndColouredDiagnostics) {
  // The second literal starts at byte 11: eight bytes of "a.json" with its quotes, the newline and
  // two spaces. It is eight bytes long, so the exclusive end is 19, while its columns count from 1
  // within the line, 3 to 11.
  const std::string input = "\"a.json\"\n  \"b.json\"";
  CommandResult json =
      expand({"--message-format", "json", "generate_call_macro_with_all_host_functions", input});
  EXPECT_EQ(json.exit_code, 1);
  // rustc's shape, placed in the macro input (columns in characters).
  EXPECT_EQ(json.err,
            "{\"$message_type\":\"diagnostic\",\"message\":\"unexpected token\","
            "\"code\":{\"code\":\"compile-error\",\"explanation\":null},\"level\":\"error\","
            "\"spans\":[{\"file_name\":\"<input>\",\"byte_start\":11,\"byte_end\":19,"
            "\"line_start\":2,\"line_end\":2,\"column_start\":3,\"column_end\":11,"
            "\"is_primary\":true,\"text\":[{\"text\":\"  \\\"b.json\\\"\",\"highlight_start\":3,"
            "\"highlight_end\":11}],\"label\":null,\"suggested_replacement\":null,"
            "\"suggestion_applicability\":null,\"expansion\":null}],\"children\":[],"
            "\"rendered\":\"error: unexpected token\\n --> <input>:2:3\\n  |\\n2 |   "
            "\\\"b.json\\\"\\n  |   ^^^^^^^^\\n\"}\n");
  CommandResult lexing =
      expand({"--message-format=json", "generate_env_meta_consts", "\u00e9 \x07"});
  EXPECT_EQ(lexing.exit_code, 2);
  EXPECT_NE(
      lexing.err.find("\"message\":\"unknown start of token: \\\\u{7}\",\"code\":{\"code\":"
                      "\"lex\",\"explanation\":null},\"level\":\"error\",\"spans\":[{\"file_name\":"
                      "\"<input>\",\"byte_start\":3,\"byte_end\":4,\"line_start\":1,"
                      "\"line_end\":1,\"column_start\":3,\"column_end\":4,"),
      std::string::npos)
      << lexing.err;
  // The first newline is also the last character: a diagnostic in JSON is one line, with the
  // breaks of its rendered text escaped.
  EXPECT_EQ(lexing.err.find('\n'), lexing.err.size() - 1);

  // stderr is captured here and is no terminal, so only `always` can bring the escape sequences
  // out.
  CommandResult coloured =
      expand({"--color", "always", "generate_call_macro_with_all_host_functions", input});
  EXPECT_EQ(coloured.err.rfind("\x1b[1;31merror\x1b[0m\x1b[1m: unexpected token\x1b[0m\n", 0), 0u)
      << coloured.err;
  // Not a terminal: no colour by default.
  CommandResult plain = expand({"generate_call_macro_with_all_host_functions", input});
  EXPECT_EQ(plain.err.find('\x1b'), std::string::npos);
}

TEST(CliExpand, MissingDescriptionIsNamedAsWritten) {
  TempDir dir;
  // The two leading spaces move the literal to column 3, which shows that the location is taken
  // from the input as given. The eleven carets cover the path and its quotes.
  CommandResult r = expand({"generate_synth_dispatch_host_fn_tests", "--manifest-dir",
                            dir.path().string(), "  \"nope.json\""});
  EXPECT_EQ(r.exit_code, 1);
  const std::string one =
      "error: error reading file 'nope.json': " + testing_support::no_such_file_text() +
      "\n"
      " --> <input>:1:3\n"
      "  |\n"
      "1 |   \"nope.json\"\n"
      "  |   ^^^^^^^^^^^\n";
  // This macro reports the missing file three times in the same words. The comparison is exact, so
  // a change in that number fails the test.
  EXPECT_EQ(r.err, one + one + one);
}

TEST(CliExpand, PanicsExitWith101) {
  // The version given is one below the 21 that the macro asserts, and both numbers appear in the
  // message. A panic leaves stdout empty, unlike a compile error.
  CommandResult r =
      expand({"generate_env_meta_consts", "ledger_protocol_version: 20, pre_release_version: 0,"});
  EXPECT_EQ(r.exit_code, 101);
  EXPECT_EQ(r.err,
            "error: proc macro panicked\n"
            "  = help: message: assertion `left == right` failed\n  left: 20\n right: 21\n");
  EXPECT_EQ(r.out, "");
}

// A name that makes no identifier: the panic names the member and where its
// value starts, as the description's name is written, in characters (the
// docs before it hold multi-byte ones).
TEST(CliExpand, PanicsOnANameSayWhere) {
  TempDir dir;
  dir.write("env.json",
            "{\"modules\": [{\"name\": \"m\", \"export\": \"m\", \"functions\": [\n"
            "  {\"docs\": \"Gr\u00f6\u00dfe \u2192 ok\", \"export\": \"_\", \"name\": "
            "\"get-ledger-sequence\", \"args\": [], \"return\": \"Val\"}]}]}\n");
  struct Case {
    std::string macro, identifier;
  };
  // The second macro puts a prefix before the name, and its message shows the identifier it tried
  // to make. The place is still that of the function's name in the description, the same for both.
  const Case cases[] = {
      {"generate_call_macro_with_all_host_functions", "get-ledger-sequence"},
      {"generate_synth_dispatch_host_fn_tests", "wasm_module_calling_get-ledger-sequence"},
  };
  for (const Case& c : cases) {
    CommandResult r = expand({"--manifest-dir", dir.path().string(), c.macro, "\"env.json\""});
    EXPECT_EQ(r.exit_code, 101) << c.macro;
    EXPECT_EQ(r.err, "error: proc macro panicked\n  = help: message: `\"" + c.identifier +
                         "\"` is not a valid identifier (function name at env.json:2:49)\n")
        << c.macro;
  }
}

// Each case: the command line, its exit status and the first line on stderr
// ("" when stderr must be empty).
TEST(CliExpand, CommandLine) {
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string first_error_line;
  };
  const std::string meta = "ledger_protocol_version: 21, pre_release_version: 0,";
  const Case cases[] = {
      {{}, 2, "error: no command given\n"},
      {{"frobnicate"}, 2, "error: unknown command `frobnicate`\n"},
      {{"--frob"}, 2, "error: unknown option `--frob`\n"},
      {{"expand"}, 2, "error: no macro named\n"},
      {{"expand", "generate_everything", "\"a\""},
       2,
       "error: unknown macro `generate_everything`\n"},
      {{"expand", "generate_env_meta_consts", "a", "b"}, 2, "error: unexpected argument `b`\n"},
      {{"expand", "generate_env_meta_consts", "--manifest-dir"},
       2,
       "error: option `--manifest-dir` needs a value\n"},
      {{"expand", "--frob", "generate_env_meta_consts", meta},
       2,
       "error: unknown option `--frob`\n"},
      {{"expand", "generate_env_meta_consts", "--message-format", "xml", meta},
       2,
       "error: invalid value `xml` for `--message-format` (expected human or json)\n"},
      {{"expand", "generate_env_meta_consts", "--color=sometimes", meta},
       2,
       "error: invalid value `sometimes` for `--color` (expected auto, always or never)\n"},
      {{"check", "--frob", "a.json"}, 2, "error: unknown option `--frob`\n"},
      {{"check"}, 2, "error: no description named\n"},
      // After `--` an argument that looks like an option is the input: here
      // tokens `-`, `-`, `help` that the macro refuses.
      {{"expand", "generate_env_meta_consts", "--", "--help"}, 1, "error: expected identifier\n"},
      {{"expand", "--color", "never", "generate_env_meta_consts", meta}, 0, ""},
      {{"expand", "generate_env_meta_consts", "--message-format=human", meta}, 0, ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv{HOSTGEN_CLI_PATH};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    // Runs the program directly and not through `expand`, since some cases name another command or
    // none at all.
    CommandResult r = run_command(argv);
    std::string shown;
    for (const auto& a : c.args) shown += a + " ";
    EXPECT_EQ(r.exit_code, c.exit_code) << shown << "\n" << r.err;
    // An expected "" matches only an empty stderr: `first_lines` returns at least one character of
    // any other text.
    EXPECT_EQ(first_lines(r.err, 1), c.first_error_line) << shown;
    // A usage error shows the usage after the message.
    if (c.exit_code == 2) {
      EXPECT_NE(r.err.find("Usage:"), std::string::npos) << shown;
    }
  }
}

TEST(CliExpand, HelpAndVersion) {
  for (const char* flag : {"--version", "-V"}) {
    CommandResult r = run_command({HOSTGEN_CLI_PATH, flag});
    EXPECT_EQ(r.exit_code, 0);
    // HOSTGEN_VERSION has to be a string literal: it is joined to its neighbours at compile time.
    EXPECT_EQ(r.out, "hostgen " HOSTGEN_VERSION "\n");
  }
  CommandResult help = run_command({HOSTGEN_CLI_PATH, "--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.out.find("hostgen expand [OPTIONS] MACRO [INPUT]"), std::string::npos);
  EXPECT_NE(help.out.find("outside cargo, against the current directory"), std::string::npos);
  CommandResult expand_help = expand({"--help"});
  EXPECT_EQ(expand_help.exit_code, 0);
  EXPECT_NE(expand_help.out.find("--manifest-dir DIR"), std::string::npos);
}

#if !defined(_WIN32)
// Outside cargo (no variable, no --manifest-dir) a relative description
// path is resolved against the current directory.
TEST(CliExpand, RelativePathOutsideCargoIsFromTheCurrentDirectory) {
  // `env -u` removes a CARGO_MANIFEST_DIR that the test may have inherited, which would otherwise
  // decide where the path is looked up. The single quotes keep the shell from taking the double
  // quotes that make the path a Rust literal.
  testing_support::ShellResult r = testing_support::run_shell(
      "cd " + testing_support::shell_quote(HOSTGEN_SOURCE_DIR) + " && env -u CARGO_MANIFEST_DIR " +
      HOSTGEN_CLI_PATH + " expand generate_synth_wasm_expr_type '\"examples/env.json\"'");
  // The output is a whole expansion, so a failure shows only its first 2000 bytes.
  EXPECT_EQ(r.status, 0) << r.output.substr(0, 2000);
  EXPECT_NE(r.output.find("pub enum ExprBool {"), std::string::npos);
}
#endif

}  // namespace
}  // namespace hostgen
