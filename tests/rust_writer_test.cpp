// The one writer of generated Rust: its text must lex back to exactly the
// tokens written, in the spaced layout, and tokens the compiler's lexer
// would not give back must be refused.
#include "tokens/rust_writer.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "hostgen.h"
#include "plugin_abi.h"
#include "plugin_support.h"
#include "test_support.h"
#include "tokens/printer.h"
#include "tokens/template.h"
#include "tokens/token.h"

namespace hostgen {
namespace {

using testing_support::description_json;
using testing_support::function_json;
using testing_support::lex_ok;
using testing_support::module_json;
using testing_support::read_file;
using testing_support::TempDir;

std::string written(const TokenStream& s) {
  std::string out;
  RustWriter text(out);
  text.append(s);
  text.finish();
  return out;
}

TEST(RustWriter, TextLexesBackToTheTokensWritten) {
  TokenStream corpus =
      lex_ok(read_file(std::string(HOSTGEN_SOURCE_DIR) + "/tests/data/tokens/spacing.rs"));
  EXPECT_TRUE(lex_ok(written(corpus)) == corpus);
  for (const char* text : {"", "a", "()", "{ [ ] }", "'a: loop {}", "x += -1 ..= y", "r#type ::c",
                           "#[doc = \"d\"] fn f(a: u8,) -> u8 { a }"}) {
    TokenStream s = lex_ok(text);
    EXPECT_TRUE(lex_ok(written(s)) == s) << text;
  }
  // Every macro's expansion over the example, written again.
  const std::string path = std::string(HOSTGEN_SOURCE_DIR) + "/examples/env.json";
  for (std::uint32_t id = 0; id < kMacroCount; ++id) {
    TokenStream input = id == 0 ? lex_ok("ledger_protocol_version: 21, pre_release_version: 0,")
                                : lex_ok(Literal::string(path).text());
    TokenStream out = expand(static_cast<MacroId>(id), input).output;
    EXPECT_TRUE(lex_ok(written(out)) == out) << macro_name(static_cast<MacroId>(id));
  }
}

// One space between every two tokens but after a Joint punct, and inside
// delimiters.
TEST(RustWriter, LayoutSeparatesAllButJointPuncts) {
  TokenStream s = lex_ok("pub fn f(a: &'a [u8; 2]) -> u8 { a.0 .0 + 1 .max(x) ..= -2 }");
  EXPECT_EQ(written(s),
            "pub fn f ( a : & 'a [ u8 ; 2 ] ) -> u8 { a . 0 . 0 + 1 . max ( x ) ..= - 2 }");
  // Edition 2024 reserves `#"`, so even the compact printer keeps them apart.
  TokenStream guarded;
  guarded.push(Punct('#'));
  guarded.push(Literal::string("x"));
  EXPECT_EQ(print_compact(guarded), "# \"x\"");
  EXPECT_EQ(written(guarded), "# \"x\"");
}

// Each case writes tokens one of which the lexer would not give back from
// text; the writer refuses it.
TEST(RustWriter, RefusesWhatWouldNotLexBack) {
  struct Case {
    const char* what;
    std::function<void(RustWriter&)> write;
  };
  const Case cases[] = {
      {"an identifier at an input span",
       [](RustWriter& t) { t.push(Ident::unchecked("a", false, Span{3})); }},
      {"a punct at an input span",
       [](RustWriter& t) { t.push(Punct(',', Spacing::Alone, Span{3})); }},
      {"`$crate`", [](RustWriter& t) { t.push(Ident::unchecked("$crate")); }},
      {"a negative literal", [](RustWriter& t) { t.push(Literal::from_source("-1")); }},
      {"a C string", [](RustWriter& t) { t.push(Literal::from_source("c\"x\"")); }},
      {"a None-delimited group", [](RustWriter& t) { t.open(Delimiter::None); }},
      {"a Joint punct before an identifier",
       [](RustWriter& t) {
         t.push(Punct('&', Spacing::Joint));
         t.push(Ident::unchecked("a"));
       }},
      {"a Joint punct before a literal",
       [](RustWriter& t) {
         t.push(Punct('=', Spacing::Joint));
         t.push_string_literal("s");
       }},
      {"`/` Joint to `/`",
       [](RustWriter& t) {
         t.push(Punct('/', Spacing::Joint));
         t.push(Punct('/'));
       }},
      {"`/` Joint to `*`",
       [](RustWriter& t) {
         t.push(Punct('/', Spacing::Joint));
         t.push(Punct('*'));
       }},
      {"a Joint punct before `'`",
       [](RustWriter& t) {
         t.push(Punct('&', Spacing::Joint));
         t.push(Punct('\'', Spacing::Joint));
       }},
      {"an Alone `'`", [](RustWriter& t) { t.push(Punct('\'')); }},
      {"`'` before a raw identifier",
       [](RustWriter& t) {
         t.push(Punct('\'', Spacing::Joint));
         t.push(Ident::unchecked("a", true));
       }},
      {"a Joint punct closing a group",
       [](RustWriter& t) {
         t.open(Delimiter::Parenthesis);
         t.push(Punct(':', Spacing::Joint));
         t.close(Delimiter::Parenthesis);
       }},
      {"a Joint punct at the end", [](RustWriter& t) { t.push(Punct(':', Spacing::Joint)); }},
  };
  for (const Case& c : cases) {
    std::string out;
    RustWriter text(out);
    EXPECT_THROW(
        {
          c.write(text);
          text.finish();
        },
        std::logic_error)
        << c.what;
  }
}

// A template's text lexes to the tokens its text says, with the fills in
// place: repetitions with their separators joined, optional values left out.
TEST(RustWriter, TemplatesWriteTheTokensTheirTextSays) {
  const std::vector<std::string> names = {"a", "b", "c"};
  const std::optional<std::uint32_t> some = 7, none;
  TokenStream got = testing_support::written([&](RustWriter& out) {
    emit<R"(
      #[doc = #docs] fn #name(#(#arg: u32),*) -> #ret { #(#arg +),* ; #(#arg)* #body }
      const _: () = (#min, #max, #empty);
    )">(
        out, "docs"_h = string_literal("say \"hi\"\n"), "name"_h = ident("f"),
        "arg"_h = each(names, [](const std::string& n) { return Ident::make(n); }),
        "ret"_h = lex_ok("::core::primitive::u8"),
        "body"_h = [](RustWriter& body) { emit<R"(x ..= 'l: loop {})">(body); },
        "min"_h = u32_literal(some), "max"_h = u32_literal(none), "empty"_h = TokenStream());
  });
  EXPECT_TRUE(testing_support::tokens_match(got, R"(
      #[doc = "say \"hi\"\n"] fn f(a: u32, b: u32, c: u32) -> ::core::primitive::u8 {
        a +, b +, c + ; a b c x ..= 'l: loop {}
      }
      const _: () = (7u32, , );
  )"));
}

// What the plug-in hands the compiler is the expansion as the CLI and the
// tests collect it: the same tokens, compile errors at the same spans, for
// every macro, on the descriptions that shape the output most (empty
// modules, no functions, docs that need escapes, absent bounds).
TEST(RustWriter, PluginAnswerIsTheCollectedExpansion) {
  TempDir dir;
  std::vector<std::string> paths = {std::string(HOSTGEN_SOURCE_DIR) + "/examples/env.json"};
  paths.push_back(dir.write("empty.json", R"({"modules": []})"));
  paths.push_back(dir.write("shapes.json",
                            R"({"modules": [{"name": "e", "export": "e", "functions": []},
         {"name": "m", "export": "m\"x", "functions": [
           {"export": "_", "name": "f", "args": [], "return": "Void", "docs": "a \"q\" \\ \u202e\n\u00e9"},
           {"export": "0", "name": "g", "args": [{"name": "a", "type": "U32Val"},
             {"name": "b", "type": "U32Val"}], "return": "Val", "min_supported_protocol": 20,
             "max_supported_protocol": 4294967295}]}]})"));
  // Dispatch tests: functions that give builders but no test (out of the
  // protocol range, or taking no type the tests exercise), so that the
  // builders run straight into the fixed tests; and gated functions that
  // do give tests, a sized object, and a test name taken twice.
  for (const char* name : {"no_tests.json", "gated.json"}) {
    paths.push_back(std::string(HOSTGEN_SOURCE_DIR) + "/tests/data/dispatch/" + name);
  }
  // Linear-memory tests: builders for only some functions (escapes in the
  // module export, none and five arguments), and for none.
  for (const char* name : {"some.json", "none.json"}) {
    paths.push_back(std::string(HOSTGEN_SOURCE_DIR) + "/tests/data/linear_memory/" + name);
  }
  // A missing file: compile errors between the fixed tests.
  paths.push_back(dir.path().string() + "/missing.json");
  for (const std::string& path : paths) {
    TokenStream input;
    input.push(Literal::string(path, Span{2}));
    for (MacroId id : testing_support::kFileMacros) {
      wire::Outcome o = testing_support::call_plugin(macro_name(id), input);
      ASSERT_EQ(o.status, wire::Status::Ok) << o.message;
      Expansion collected = expand(id, input);
      EXPECT_TRUE(o.output == collected.output) << macro_name(id) << " over " << path;
      EXPECT_EQ(o.files, collected.files_read) << macro_name(id) << " over " << path;
    }
  }
}

// A name that is no identifier panics, in the plug-in and in the collected
// expansion alike, and names are checked in the order the text uses them:
// the module's before its functions'; a dispatch test's argument types in
// order.
TEST(RustWriter, InvalidNamesPanicInTheOrderTheTextUsesThem) {
  struct Case {
    MacroId macro;
    std::string description;
    std::string message;
    std::string place;  // the member named after the message
    std::string value;  // where that member's value starts
  };
  const Case cases[] = {
      {MacroId::generate_call_macro_with_all_host_functions,
       description_json({module_json("bad-module", "m", {function_json("1x", {})})}),
       "`\"bad-module\"` is not a valid identifier", "module name", "\"bad-module\""},
      {MacroId::generate_synth_dispatch_host_fn_tests,
       description_json({module_json("m", "m", {function_json("a-b", {})})}),
       "`\"wasm_module_calling_a-b\"` is not a valid identifier", "function name", "\"a-b\""},
      // The builders take no types; the wrong-type test of U32Val writes
      // both of them, the first one first.
      {MacroId::generate_synth_dispatch_host_fn_tests,
       description_json({module_json("m", "m", {function_json("f", {"U32Val", "1t", "2t"})})}),
       "`\"1t\"` is not a valid identifier", "argument type of function \"f\"", "\"1t\""},
      // A builder written as text before the one whose name fails.
      {MacroId::generate_linear_memory_host_fn_tests,
       description_json({module_json("m", "m",
                                     {function_json("good_linear_memory", {}, "", "_"),
                                      function_json("a-b_linear_memory", {}, "", "0")})}),
       "`\"wasm_module_calling_a-b_linear_memory\"` is not a valid identifier", "function name",
       "\"a-b_linear_memory\""},
  };
  TempDir dir;
  for (const Case& c : cases) {
    const std::string path = dir.write("bad.json", c.description);
    TokenStream input;
    input.push(Literal::string(path));
    const std::string message = c.message + " (" + c.place + " at " + path + ":" +
                                testing_support::line_column_of(c.description, c.value) + ")";
    wire::Outcome outcome = testing_support::call_plugin(macro_name(c.macro), input);
    EXPECT_EQ(outcome.status, wire::Status::Panic) << print_compact(outcome.output);
    EXPECT_EQ(outcome.message, message) << macro_name(c.macro);
    try {
      (void)expand(c.macro, input);
      ADD_FAILURE() << macro_name(c.macro) << " did not panic";
    } catch (const Panic& p) {
      EXPECT_EQ(std::string(p.what()), message) << macro_name(c.macro);
    }
  }
}

}  // namespace
}  // namespace hostgen
