/*
 * Exercises the macro front end from input tokens to printed expansion. The first tests feed small
 * token streams to the path parser and the cursor beneath it, then check that compile errors
 * rendered into an expansion can be found again. The later ones call expand for the macros that
 * take a file path and look at the resulting tokens, the recorded file reads, the panics that get
 * out and the printed text. Spans carry the location checks: lex_spanned numbers each token by its
 * offset plus one, so an error's span id shows which token it blames.
 */
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "hostgen.h"
#include "macro_input.h"
#include "test_support.h"
#include "tokens/lexer.h"
#include "tokens/literal.h"
#include "tokens/printer.h"

namespace hostgen {
namespace {

using testing_support::lex_ok;
using testing_support::tokens_match;

using testing_support::lex_spanned;

TEST(PathLiteral, ParsesExactlyOneStringLiteral) {
  struct Case {
    std::string input;
    std::string value_or_error;
    std::uint32_t span;  // offset + 1 of the token the result points at; 0 = call site
    bool ok;
  };
  const Case cases[] = {
      {R"("env.json")", "env.json", 1, true},
      {R"(r#"a "b".json"#)", R"(a "b".json)", 1, true},
      {R"("a\x41\u{42}.json")", "aAB.json", 1, true},
      {"", "unexpected end of input, expected string literal", 0, false},
      {R"("a" "b")", "unexpected token", 5, false},
      {R"("a",)", "unexpected token", 4, false},
      {R"(b"env.json")", "expected string literal", 1, false},
      {R"(c"env.json")", "expected string literal", 1, false},
      {"42", "expected string literal", 1, false},
      {"env", "expected string literal", 1, false},
      {"(\"a\")", "expected string literal", 1, false},
  };
  for (const auto& c : cases) {
    Result<PathLiteral> r = parse_path_literal(lex_spanned(c.input));
    // Must be an ASSERT: the branches below read value() or error() according to c.ok, which only
    // makes sense once the result is known to be of that kind.
    ASSERT_EQ(r.ok(), c.ok) << c.input;
    if (c.ok) {
      EXPECT_EQ(r.value().value, c.value_or_error) << c.input;
      EXPECT_EQ(r.value().span.id, c.span) << c.input;
    } else {
      EXPECT_EQ(r.error().message, c.value_or_error) << c.input;
      EXPECT_EQ(r.error().span.id, c.span) << c.input;
    }
  }
}

TEST(PathLiteral, LooksThroughNoneDelimitedGroups) {
  TokenStream inner;
  // The id 9 is set on the literal alone, two groups deep, so finding it in the result shows that
  // the span comes from the literal and not from a group around it.
  inner.push(Literal::from_source("\"x.json\"", Span{9}));
  TokenStream nested;
  nested.push(Group(Delimiter::None, std::move(inner)));
  TokenStream input;
  input.push(Group(Delimiter::None, std::move(nested)));
  Result<PathLiteral> r = parse_path_literal(input);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.value().value, "x.json");
  EXPECT_EQ(r.value().span.id, 9u);
}

// The cursor reads None-delimited groups as if their tokens stood inline,
// empty ones included, and keeps other groups whole.
TEST(InputCursor, LooksThroughNoneGroupsAtAnyPlace) {
  auto none = [](TokenStream inner) {
    TokenStream s;
    s.push(Group(Delimiter::None, std::move(inner)));
    return s;
  };
  // The finished stream is None(None()), None(a : None(7u32)), None(), "s", (x). It puts empty
  // groups at the start and between tokens, and makes the cursor leave two nested groups at once
  // after the 7.
  TokenStream input = none(none({}));  // empty groups before anything
  TokenStream middle = lex_ok("a :");
  middle.append(none(lex_ok("7u32")));
  input.append(none(std::move(middle)));
  input.append(none({}));
  input.append(lex_ok("\"s\" (x)"));
  InputCursor c(input);
  ASSERT_TRUE(c.ident());
  ASSERT_TRUE(c.punct(':'));
  // The integer is read through its type suffix, so 7u32 gives 7.
  Result<std::uint64_t> n = c.integer();
  ASSERT_TRUE(n);
  EXPECT_EQ(n.value(), 7u);
  Result<PathLiteral> s = c.string_literal();
  ASSERT_TRUE(s);
  EXPECT_EQ(s.value().value, "s");
  ASSERT_NE(c.peek(), nullptr);
  EXPECT_TRUE(c.peek()->is_group());
  // The parenthesised group is still unread, so finish() must refuse here. The single bump() below
  // then steps over the whole group, x included, and leaves the cursor at the end.
  EXPECT_FALSE(c.finish());
  c.bump();
  EXPECT_EQ(c.peek(), nullptr);
  EXPECT_TRUE(c.finish());
  // At the end, each read gives its own message at the call site.
  EXPECT_EQ(c.ident().error(),
            (GeneratorError{"unexpected end of input, expected identifier", Span::call_site()}));
  EXPECT_EQ(
      c.integer().error(),
      (GeneratorError{"unexpected end of input, expected integer literal", Span::call_site()}));
  EXPECT_EQ(
      c.string_literal().error(),
      (GeneratorError{"unexpected end of input, expected string literal", Span::call_site()}));
  // Punctuation differs from the three reads above: at the end it has no "unexpected end of input"
  // prefix, just the expected character.
  EXPECT_EQ(c.punct(',').error(), (GeneratorError{"expected `,`", Span::call_site()}));
}

// The messages of an expansion's compile errors.
std::vector<std::string> compile_errors(const TokenStream& s) {
  std::vector<std::string> out;
  // Spans are dropped here, so tests that care about location check them separately on the tokens
  // or call find_compile_errors directly.
  for (GeneratorError& e : find_compile_errors(s)) out.push_back(std::move(e.message));
  return out;
}

TEST(CompileErrors, FindingThemUndoesTheirRendering) {
  const GeneratorError a{"quote \" and \\ backslash", Span{3}};
  const GeneratorError b{"second", Span::call_site()};
  // At the top level, between items, and nested in a group.
  TokenStream nested = b.to_compile_error();
  TokenStream expansion = a.to_compile_error();
  expansion.append(lex_ok("fn f() {}"));
  expansion.push(Group(Delimiter::Brace, std::move(nested)));
  // The order is that of the token stream: a stands at the top level before the function, b inside
  // the braces after it.
  EXPECT_EQ(find_compile_errors(expansion), (std::vector<GeneratorError>{a, b}));

  struct Case {
    const char* why;
    const char* text;
    std::vector<std::string> messages;
  };
  // An invocation needs the name, the `!` and a group after it; the first row has the name three
  // times but never all of these. Once found, an argument other than exactly one string still
  // counts as an error, with an empty message, so a malformed call is not mistaken for a clean
  // expansion.
  const Case cases[] = {
      {"no invocation", "fn compile_error() {} compile_error; compile_error!", {}},
      {"without the ::core:: path", R"(compile_error!{"m"})", {"m"}},
      {"a raw string argument", R"(compile_error!(r"m"))", {"m"}},
      {"an argument that is no string: found, with no message", "compile_error!{1}", {""}},
      {"two arguments", R"(compile_error!{"a", "b"})", {""}},
      {"a raw identifier is not the macro", R"(r#compile_error!{"m"})", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(compile_errors(lex_ok(c.text)), c.messages) << c.why;
  }
}

TEST(Macros, ParseErrorStopsBeforeAnyGenerator) {
  // generate_env_meta_consts is left out of these lists because its input is a pair of named
  // integers, not a path.
  for (MacroId id :
       {MacroId::generate_call_macro_with_all_host_functions,
        MacroId::generate_synth_wasm_expr_type, MacroId::generate_synth_dispatch_host_fn_tests,
        MacroId::generate_linear_memory_host_fn_tests}) {
    TokenStream out = expand(id, lex_spanned("")).output;
    // One error is expected even from the dispatch macro, which reports a missing file three times
    // in the next test: a bad input ends the expansion before its generators run.
    EXPECT_TRUE(tokens_match(
        out, R"(::core::compile_error!{"unexpected end of input, expected string literal"})"))
        << macro_name(id);
  }
}

TEST(Macros, MissingFileGivesOneErrorPerFileReadingGenerator) {
  testing_support::TempDir dir;
  // generic_string() gives forward slashes, so the path can sit between quotes in the literal
  // without its separators being read as escapes. The expected message has to use the same form.
  std::string input = "\"" + (dir.path() / "missing.json").generic_string() + "\"";
  std::string expected = "error reading file '" + (dir.path() / "missing.json").generic_string() +
                         "': " + testing_support::no_such_file_text();
  TokenStream dispatch =
      expand(MacroId::generate_synth_dispatch_host_fn_tests, lex_spanned(input)).output;
  EXPECT_EQ(compile_errors(dispatch), (std::vector<std::string>{expected, expected, expected}));
  // Three compile errors and nothing else, each located at the literal
  // (span id 1), also those made from a copy of it.
  EXPECT_EQ(dispatch.size(), 3u * 8u);
  for (std::size_t i = 0; i < dispatch.size(); ++i) EXPECT_EQ(dispatch[i].span().id, 1u) << i;

  TokenStream linear =
      expand(MacroId::generate_linear_memory_host_fn_tests, lex_spanned(input)).output;
  EXPECT_EQ(compile_errors(linear), (std::vector<std::string>{expected}));
  // The error comes first, then the fixed tests, which read no file.
  ASSERT_GT(linear.size(), 8u);
  EXPECT_TRUE(linear[5].is_ident() && linear[5].ident().text() == "compile_error");
  EXPECT_TRUE(linear[8].is_punct() && linear[8].punct().ch() == '#');

  for (MacroId id : {MacroId::generate_call_macro_with_all_host_functions,
                     MacroId::generate_synth_wasm_expr_type}) {
    TokenStream out = expand(id, lex_spanned(input)).output;
    EXPECT_EQ(compile_errors(out), (std::vector<std::string>{expected})) << macro_name(id);
    EXPECT_EQ(out.size(), 8u);
  }
}

// Every file-driven macro loads its description once, whatever the number
// of generators reading it, and says so in its value.
TEST(Macros, EachFileDrivenMacroReadsItsDescriptionOnce) {
  testing_support::TempDir dir;
  const std::string path = dir.write("env.json", R"({"modules": [{"name": "m", "export": "m",
      "functions": [{"export": "_", "name": "bytes_new_from_linear_memory",
                     "args": [{"name": "b", "type": "BytesObject"}], "return": "Val"}]}]})");
#if defined(_WIN32)
  const bool traced = false;  // strace is Linux's
#else
  const bool traced = testing_support::run_shell("strace -V >/dev/null 2>&1").status == 0;
#endif
  if (!traced) std::cerr << "strace is not installed: the open(2) count is not checked\n";
  for (MacroId id :
       {MacroId::generate_call_macro_with_all_host_functions,
        MacroId::generate_synth_wasm_expr_type, MacroId::generate_synth_dispatch_host_fn_tests,
        MacroId::generate_linear_memory_host_fn_tests}) {
    SCOPED_TRACE(std::string(macro_name(id)));
    Expansion e = expand(id, lex_spanned("\"" + path + "\""));
    // Exactly one entry is wanted, also for the dispatch macro, where several generators use the
    // same description.
    EXPECT_EQ(e.files_read, std::vector<std::string>{path});
    if (!traced) continue;
#if !defined(_WIN32)
    // The system calls of the CLI running the same engine: one open of the
    // file per invocation. (LeakSanitizer cannot run under a tracer.)
    const std::string log = (dir.path() / "strace.log").string();
    // strace passes on the exit status of the program it runs, so the status check below covers
    // the CLI too. The path is quoted twice: the inner double quotes belong to the string literal
    // the CLI must lex, the outer quoting is for the shell.
    testing_support::ShellResult run = testing_support::run_shell(
        "ASAN_OPTIONS=detect_leaks=0 strace -f -e trace=open,openat -o " +
        testing_support::shell_quote(log) + " " + HOSTGEN_CLI_PATH + " expand " +
        std::string(macro_name(id)) + " " + testing_support::shell_quote("\"" + path + "\"") +
        " >/dev/null");
    ASSERT_EQ(run.status, 0) << run.output;
    std::istringstream lines(testing_support::read_file(log));
    std::size_t opens = 0;
    for (std::string line; std::getline(lines, line);) {
      // strace prints path arguments in double quotes, so searching with the quotes matches this
      // exact path and not a longer one containing it. Opens of other files, such as shared
      // libraries, are not counted.
      if (line.find("\"" + path + "\"") != std::string::npos) ++opens;
    }
    EXPECT_EQ(opens, 1u) << testing_support::read_file(log);
#endif
  }
}

// A panic in any generator is not caught: the whole expansion fails, and
// the fixed linear-memory tests that would run after it do not hide it.
TEST(Macros, GeneratorPanicsEscapeTheExpansion) {
  testing_support::TempDir dir;
  const std::string text = R"({"modules": [{"name": "buf", "export": "b",
      "functions": [{"export": "_", "name": "bad-name_linear_memory",
                     "args": [{"name": "b", "type": "BytesObject"}], "return": "Void"}]}]})";
  std::string path = dir.write("env.json", text);
  // Each message names the member and where its value starts.
  const std::string place =
      " (function name at " + path + ":" + testing_support::line_column_of(text, "\"bad-") + ")";
  struct Case {
    MacroId id;
    std::string message;
  };
  // The hyphen makes the name invalid as an identifier. The first two macros report the name as
  // written, the two test generators the prefixed name they build from it, yet all four must point
  // at the same place in the JSON.
  const Case cases[] = {
      {MacroId::generate_call_macro_with_all_host_functions,
       R"(`"bad-name_linear_memory"` is not a valid identifier)"},
      {MacroId::generate_synth_wasm_expr_type,
       R"(`"bad-name_linear_memory"` is not a valid identifier)"},
      {MacroId::generate_synth_dispatch_host_fn_tests,
       R"(`"wasm_module_calling_bad-name_linear_memory"` is not a valid identifier)"},
      {MacroId::generate_linear_memory_host_fn_tests,
       R"(`"wasm_module_calling_bad-name_linear_memory"` is not a valid identifier)"},
  };
  for (const Case& c : cases) {
    TokenStream input;
    input.push(Literal::string(path, Span{3}));
    try {
      TokenStream out = expand(c.id, input).output;
      // Reached only when nothing was thrown. ADD_FAILURE does not end the test, so the remaining
      // macros are still tried.
      ADD_FAILURE() << macro_name(c.id) << ": expanded to " << out.size() << " tokens";
    } catch (const Panic& p) {
      EXPECT_EQ(std::string(p.what()), c.message + place) << macro_name(c.id);
    }
  }
}

TEST(Macros, ErrorMessagesKeepQuotesAndBackslashes) {
  HOSTGEN_SKIP_WITHOUT_POSIX("file names with quotes and backslashes");
  testing_support::TempDir dir;
  std::string path = (dir.path() / "we\"ird\\name.json").string();
  TokenStream input;
  // Literal::string takes the plain path and does the escaping, so the message must come back with
  // the quote and backslash exactly as in the file name.
  input.push(Literal::string(path, Span{3}));
  TokenStream out = expand(MacroId::generate_call_macro_with_all_host_functions, input).output;
  EXPECT_EQ(compile_errors(out),
            (std::vector<std::string>{"error reading file '" + path +
                                      "': No such file or directory (os error 2)"}));
  EXPECT_EQ(out[0].span().id, 3u);
}

TEST(Macros, NamesMatchTheTable) {
  // Listed in the order of the MacroId values, since the loop compares each id with its index. A
  // new macro needs its name added at the matching position, because the loop runs to kMacroCount.
  const char* names[] = {"generate_env_meta_consts", "generate_call_macro_with_all_host_functions",
                         "generate_synth_wasm_expr_type", "generate_synth_dispatch_host_fn_tests",
                         "generate_linear_memory_host_fn_tests"};
  for (std::uint32_t i = 0; i < kMacroCount; ++i) {
    auto id = macro_by_name(names[i]);
    ASSERT_TRUE(id) << names[i];
    EXPECT_EQ(static_cast<std::uint32_t>(*id), i);
    EXPECT_EQ(macro_name(*id), names[i]);
  }
  EXPECT_FALSE(macro_by_name("generate_everything"));
}

TEST(Macros, PrintedExampleExpansionsLexBackToTheSameTokens) {
  std::string path = std::string(HOSTGEN_SOURCE_DIR) + "/examples/env.json";
  TokenStream input;
  input.push(Literal::string(path));
  for (MacroId id :
       {MacroId::generate_call_macro_with_all_host_functions,
        MacroId::generate_synth_wasm_expr_type, MacroId::generate_synth_dispatch_host_fn_tests,
        MacroId::generate_linear_memory_host_fn_tests}) {
    TokenStream out = expand(id, input).output;
    // Without this check an expansion holding just an error would also survive the round trip and
    // pass.
    EXPECT_TRUE(compile_errors(out).empty()) << macro_name(id);
    // Printing in chunks gives the same text as printing at once.
    std::string chunked;
    std::size_t chunks = 0;
    print_pretty(out, [&](std::string_view c) {
      chunked.append(c);
      ++chunks;
    });
    EXPECT_EQ(chunked, print_pretty(out)) << macro_name(id);
    // Small expansions may arrive in one piece; only a large one has to show that the printer
    // hands out text as it goes instead of collecting it all first.
    if (chunked.size() > 200000) {
      EXPECT_GT(chunks, 2u) << macro_name(id);
    }
    // Both layouts must keep neighbouring tokens apart well enough for the lexer to split them in
    // the same places.
    for (const std::string& printed : {print_pretty(out), print_compact(out)}) {
      auto again = lex(printed);
      ASSERT_TRUE(again) << macro_name(id) << ": " << again.error().message;
      EXPECT_TRUE(again.value() == out) << macro_name(id);
    }
  }
}

}  // namespace
}  // namespace hostgen
