// The host-function enumeration macro: export names, validation, emission.
#include "call_macro_with_all_host_functions.h"

#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <stdlib.h>
#include <sys/wait.h>
#endif

#include <cstdio>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "generators.h"
#include "hostgen.h"
#include "test_support.h"
#include "tokens/literal.h"

namespace hostgen {
namespace {

namespace enumeration = call_macro_with_all_host_functions;
using enumeration::check_export_names;
using enumeration::expected_export_name;
using enumeration::ExportNameViolation;
using enumeration::StopAt;
using testing_support::literal_for;
using testing_support::load_root;
using testing_support::TempDir;
using testing_support::tokens_match;

// ---------------------------------------------------------------------------
// Helpers

// Runs the generator over a description held in memory, named "env.json"
// at span 7.
Result<TokenStream> generate_from(std::string_view json) {
  // The name and span set here come back in the validation tests, which expect 'env.json' in each
  // message and Span{7} on each error.
  return testing_support::run_generator(enumeration::generate, json);
}

TokenStream generate_ok(std::string_view json) {
  return testing_support::generate_ok(enumeration::generate, json);
}

// The whole emitted macro around the given module items.
std::string expected_macro(std::string_view module_items) {
  // The raw string is cut in two around `module_items`, which is spliced in as text inside the
  // braces of the callback invocation. An empty argument leaves `{ }` there. The helper
  // module_items() below reaches the same place by fixed indices, so a change to the shape of the
  // macro has to be made in both.
  return R"(
    #[doc(hidden)]
    #[macro_export]
    macro_rules! _call_macro_with_all_host_functions {
      {$macro_to_call_back:ident} => {
        $macro_to_call_back! { )" +
         std::string(module_items) + R"( }
      };
    }
    pub use _call_macro_with_all_host_functions as call_macro_with_all_host_functions;
  )";
}

// A function object with the positional export of `position` (past the
// limit, where no name is expected, "ZZZ") and no args.
std::string positional_function_json(std::size_t position, std::string_view name) {
  // The limit is tested first so that expected_export_name is not asked for a position it has no
  // name for. With `count` 4033, big_module reaches position 4032, the first one that takes the
  // "ZZZ" branch.
  const std::string e =
      position < enumeration::kMaxFunctionsPerModule ? expected_export_name(position) : "ZZZ";
  return testing_support::function_json(name, {}, "", e);
}

// A module with `count` correctly named functions f0, f1, ...; `misname`
// gives function 0 a wrong export.
std::string big_module(std::string_view name, std::size_t count, bool misname_first = false) {
  std::vector<std::string> functions;
  for (std::size_t i = 0; i < count; ++i) {
    // "0" is a well-formed export name, but it belongs to position 1. Function 0 should have "_",
    // so this makes a pure position error.
    functions.push_back(i == 0 && misname_first
                            ? testing_support::function_json("f0", {}, "", "0")
                            : positional_function_json(i, "f" + std::to_string(i)));
  }
  return testing_support::module_json(name, "b", functions);
}

// The module items inside the emitted macro's callback invocation.
const TokenStream& module_items(const TokenStream& out) {
  // Punctuation counts one token per character and a delimited group counts as one. The top level
  // is therefore `#` `[doc(hidden)]` `#` `[macro_export]` `macro_rules` `!` name `{rules}`, with
  // the rules at index 7. The references returned point into `out`, so the caller has to keep that
  // stream alive while it uses them.
  const TokenStream& rules = out[7].group().stream();   // after two attributes, macro_rules ! name
  // `=>` is two Punct tokens, so after the matcher at index 0 the body group stands at index 3,
  // not 2.
  const TokenStream& body = rules[3].group().stream();  // {matcher} => {body} ;
  return body[3].group().stream();                      // $ macro_to_call_back ! {items}
}

using testing_support::parse_ok;

// ---------------------------------------------------------------------------
// Expected export names

TEST(ExportNames, PositionsAcrossTheSequence) {
  struct Case {
    std::size_t position;
    const char* name;
  };
  // The alphabet runs `_`, 0-9, a-z, A-Z, which is 63 characters. Positions 0 to 62 are the single
  // characters. From 63 on, subtract 63, then divide by 63: the quotient picks the first character
  // and the remainder the second. Position 189 gives 126, quotient 2 and remainder 0, hence "1_";
  // position 4031 gives 3968, which is 62 * 63 + 62, hence "ZZ". The cases sit on both sides of
  // each point where a character range or the length changes.
  const Case cases[] = {
      {0, "_"},    {1, "0"},    {10, "9"},   {11, "a"},   {36, "z"},
      {37, "A"},   {62, "Z"},   {63, "__"},  {64, "_0"},  {125, "_Z"},
      {126, "0_"}, {127, "00"}, {188, "0Z"}, {189, "1_"}, {4031, "ZZ"},
  };
  for (const Case& c : cases) EXPECT_EQ(expected_export_name(c.position), c.name) << c.position;
}

// Walks the whole range instead of samples, so that a repeated name anywhere below the limit is
// found. Two functions of one module could not be told apart by their exports if the sequence ever
// repeated.
TEST(ExportNames, AllNamesAreDistinctAndOneOrTwoCharactersLong) {
  std::set<std::string> seen;
  for (std::size_t i = 0; i < enumeration::kMaxFunctionsPerModule; ++i) {
    std::string name = expected_export_name(i);
    // The 63 one-character names have to be used up before the first two-character name, since the
    // shorter names come first in the sequence.
    ASSERT_EQ(name.size(), i < 63 ? 1u : 2u) << i;
    for (char c : name) ASSERT_NE(enumeration::kExportAlphabet.find(c), std::string_view::npos);
    ASSERT_TRUE(seen.insert(name).second) << "repeated " << name << " at " << i;
  }
  // 63 one-character names plus 63 * 63 two-character names make 4032. As the loop is bounded by
  // kMaxFunctionsPerModule and each insertion succeeded, this also pins the value of that
  // constant.
  EXPECT_EQ(seen.size(), 4032u);
}

// ---------------------------------------------------------------------------
// Emission

TEST(EnumerationEmission, WorkedExampleModule) {
  // Only the lower protocol bound is given. The upper one keeps its place as an empty slot between
  // two commas, so the macro called back finds each field at the same comma whichever bounds are
  // present.
  TokenStream out = generate_ok(R"({"modules": [{"name": "demo", "export": "d", "functions": [
      {"export": "_", "name": "ping", "args": [{"name": "n", "type": "U32Val"}],
       "return": "Void", "min_supported_protocol": 20}]}]})");
  EXPECT_TRUE(tokens_match(
      out, expected_macro(R"(mod demo "d" { { "_", 20u32, , fn ping(n: U32Val) -> Void } })")));
}

// Without modules the macro is still defined and still calls back, so a caller gets an empty list
// and not a missing macro.
TEST(EnumerationEmission, EmptyDescriptionCallsBackWithEmptyBraces) {
  EXPECT_TRUE(tokens_match(generate_ok(R"({"modules": []})"), expected_macro("")));
}

// Docs present, empty and absent; each combination of bounds; zero, one and
// several arguments; a module without functions between two others; module
// and function order as in the file (not sorted).
TEST(EnumerationEmission, FunctionItemsFollowTheFileExactly) {
  TokenStream out = generate_ok(R"({"modules": [
    {"name": "zeta", "export": "z", "functions": [
      {"export": "_", "name": "put", "docs": "Stores v under k.",
       "args": [{"name": "k", "type": "Val"}, {"name": "v", "type": "Val"},
                {"name": "t", "type": "StorageType"}], "return": "Void",
       "min_supported_protocol": 20, "max_supported_protocol": 22},
      {"export": "0", "name": "get", "docs": "", "args": [{"name": "k", "type": "Val"}],
       "return": "Val", "max_supported_protocol": 21},
      {"export": "1", "name": "now", "args": [], "return": "u64", "docs": null}]},
    {"name": "empty", "export": "e", "functions": []},
    {"name": "alpha", "export": "a", "functions": [
      {"export": "_", "name": "obj_to_i64", "args": [{"name": "obj", "type": "I64Object"}],
       "return": "i64", "min_supported_protocol": 0}]}]})");
  // Only `put` gets a doc attribute: an empty string (`get`), an explicit null (`now`) and a
  // missing key (`obj_to_i64`) all emit none. A bound of 0 is a real bound, written `0u32`, and
  // must not be taken for an absent one, which leaves its slot empty. The module `empty` keeps its
  // place between the other two with an empty brace group.
  EXPECT_TRUE(tokens_match(out, expected_macro(R"(
    mod zeta "z" {
      #[doc = "Stores v under k."]
      { "_", 20u32, 22u32, fn put(k: Val, v: Val, t: StorageType) -> Void }
      { "0", , 21u32, fn get(k: Val) -> Val }
      { "1", , , fn now() -> u64 }
    }
    mod empty "e" {}
    mod alpha "a" { { "_", 0u32, , fn obj_to_i64(obj: I64Object) -> i64 } }
  )")));
}

// The doc text travels as a string literal: quotes, backslashes, newlines and
// non-ASCII characters must come back unchanged when the literal is read.
TEST(EnumerationEmission, DocTextSurvivesAsStringLiteral) {
  const std::string docs = "Say \"hi\" \\ back\nsecond line \xE2\x80\x94 done";
  // In a raw C++ string the backslashes reach the JSON reader untouched, so the escapes are
  // decoded there and the generator has to encode the text again for Rust.
  std::string json = R"({"modules": [{"name": "m", "export": "m", "functions": [
      {"export": "_", "name": "f", "args": [], "return": "Void",
       "docs": "Say \"hi\" \\ back\nsecond line \u2014 done"}]}]})";
  TokenStream out = generate_ok(json);
  const TokenStream& functions = module_items(out)[3].group().stream();  // mod m "m" {..}
  // A documented function takes three trees: `#`, the bracket group of the attribute, then the
  // brace group of the function. An undocumented one takes only the last, so index 1 is the
  // attribute here because the function has docs.
  ASSERT_TRUE(functions[0].is_punct());
  const TokenStream& attr = functions[1].group().stream();
  // The attribute holds `doc`, `=` and the literal. The size is asserted first because the next
  // line reads index 2, and indexing a stream does no range check.
  ASSERT_EQ(attr.size(), 3u);
  // The literal is decoded before the comparison, as its text is Rust source with quotes and
  // escapes. This leaves the generator free to choose among equivalent escapes.
  EXPECT_EQ(string_value(attr[2].literal().text()), docs);
}

// An export name with characters that need escaping reaches the string
// literal intact (module exports are not validated).
TEST(EnumerationEmission, ModuleExportIsAStringLiteralNotAnIdentifier) {
  // The JSON value is `two words"` with a bare quote at its end. The backslash in the expected
  // Rust literal is a new escape made for Rust, not the one from the JSON carried over.
  TokenStream out = generate_ok(R"({"modules": [
      {"name": "m", "export": "two words\"", "functions": []}]})");
  EXPECT_TRUE(tokens_match(out, expected_macro(R"(mod m "two words\"" {})")));
}

// Names become identifiers through the validating builder: a text that is
// not an identifier stops the expansion with the compiler's wording.
TEST(EnumerationEmission, InvalidIdentifierTextIsAPanic) {
  struct Case {
    const char* why;
    const char* module_name;
    const char* function_name;
    const char* arg_name;
    const char* arg_type;
    const char* return_type;
    const char* bad;
  };
  // Each case has exactly one text that is not an identifier, the one repeated in `bad`. The
  // expected message then does not depend on the order in which the generator turns names into
  // identifiers. A new case should keep to this.
  const Case cases[] = {
      {"function name starts with a digit", "m", "1x", "a", "Val", "Void", "1x"},
      {"argument type with a dash", "m", "f", "a", "a-b", "Void", "a-b"},
      {"argument name empty", "m", "f", "", "Val", "Void", ""},
      {"return type with a space", "m", "f", "a", "Val", "U32 Val", "U32 Val"},
      {"module name with a dot", "my.mod", "f", "a", "Val", "Void", "my.mod"},
  };
  for (const Case& c : cases) {
    // The texts are pasted into the JSON without escaping, so a case must not contain a quote or a
    // backslash, which would change the JSON around it.
    std::string json = std::string(R"({"modules": [{"name": ")") + c.module_name +
                       R"(", "export": "m", "functions": [{"export": "_", "name": ")" +
                       c.function_name + R"(", "args": [{"name": ")" + c.arg_name +
                       R"(", "type": ")" + c.arg_type + R"("}], "return": ")" + c.return_type +
                       R"("}]}]})";
    try {
      (void)generate_from(json);
      // Reached when the call returns at all, whether with a stream or with an error Result, since
      // only a Panic counts here. The failure is not fatal, so the remaining cases still run.
      ADD_FAILURE() << c.why << ": no panic";
    } catch (const Panic& p) {
      EXPECT_EQ(std::string(p.what()), "`\"" + std::string(c.bad) + "\"` is not a valid identifier")
          << c.why;
    }
  }
}

// Validation runs before emission: a misnamed function is reported as a
// compile error even when another name of the file would make emission panic.
TEST(EnumerationEmission, ValidationErrorWinsOverInvalidIdentifier) {
  // The first function has the right export "_" but a name that is no identifier; the second has a
  // good name but uses "7" at position 1. Code that checked and emitted one function at a time
  // would panic on `1x` before it reached the wrong export.
  Result<TokenStream> r = generate_from(R"({"modules": [{"name": "m", "export": "m", "functions": [
      {"export": "_", "name": "1x", "args": [], "return": "Void"},
      {"export": "7", "name": "g", "args": [], "return": "Void"}]}]})");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message,
            "unexpected host function export-name in 'env.json': m.g uses '7' but expected '0'");
}

// ---------------------------------------------------------------------------
// Validation through the generator: first failure, fixed texts, the span of
// the path literal.

TEST(EnumerationValidation, FirstViolationMessages) {
  struct Case {
    const char* why;
    std::string json;
    std::string message;  // FILE stands for the path literal's value
  };
  const std::string one_fn = R"({"export": "_", "name": "a", "args": [], "return": "Void"})";
  // The cases fix the order of the checks as well as the texts. Modules are taken in file order,
  // so a misname in the first is reported before the size of the second. Within a module the size
  // comes before the names: 4033 functions with a wrong first export give the size message. A
  // duplicate is judged on module export and function export together, here 's._', and the message
  // names the later function first, then the earlier one that took the name.
  const Case cases[] = {
      {"second function uses the third name",
       R"({"modules": [{"name": "ctx", "export": "x", "functions": [
           {"export": "_", "name": "first", "args": [], "return": "Void"},
           {"export": "1", "name": "second", "args": [], "return": "Void"}]}]})",
       "unexpected host function export-name in 'FILE': ctx.second uses '1' but expected '0'"},
      {"first function has an empty export",
       R"({"modules": [{"name": "ctx", "export": "x", "functions": [
           {"export": "", "name": "f", "args": [], "return": "Void"}]}]})",
       "unexpected host function export-name in 'FILE': ctx.f uses '' but expected '_'"},
      {"two modules share an export",
       R"({"modules": [
           {"name": "one", "export": "s", "functions": [
             {"export": "_", "name": "early", "args": [], "return": "Void"}]},
           {"name": "two", "export": "s", "functions": [
             {"export": "_", "name": "late", "args": [], "return": "Void"}]}]})",
       "duplicate host function export-name in 'FILE': 's._' used by both 'two.late' and "
       "'one.early'"},
      {"the earlier module sets off the misname before the later one's size",
       R"({"modules": [{"name": "m", "export": "m", "functions": [
           {"export": "a", "name": "f", "args": [], "return": "Void"}]},)" +
           big_module("huge", 4033) + "]}",
       "unexpected host function export-name in 'FILE': m.f uses 'a' but expected '_'"},
      {"over-full module with a misnamed first function: the size is checked first",
       R"({"modules": [)" + big_module("huge", 4033, true) + "]}",
       "too many functions in module 'huge' in 'FILE': have 4033, limit is 4032"},
      {"misname and duplicate in one function: the name check comes first",
       R"({"modules": [{"name": "p", "export": "q", "functions": [)" + one_fn +
           R"(]}, {"name": "r", "export": "q", "functions": [
             {"export": "0", "name": "b", "args": [], "return": "Void"}]}]})",
       "unexpected host function export-name in 'FILE': r.b uses '0' but expected '_'"},
  };
  for (const Case& c : cases) {
    Result<TokenStream> r = generate_from(c.json);
    // This has to be the fatal form, because the lines below read r.error(), which is there only
    // when the generator failed.
    ASSERT_FALSE(r.ok()) << c.why;
    std::string expected = c.message;
    // Replaces the first FILE only, so a message should hold it once. A message without it would
    // make find return npos and replace throw std::out_of_range.
    expected.replace(expected.find("FILE"), 4, "env.json");
    EXPECT_EQ(r.error().message, expected) << c.why;
    EXPECT_EQ(r.error().span, Span{7}) << c.why;
  }
}

// The near misses of the rules above: input that comes close to a violation and has to pass.
TEST(EnumerationValidation, AcceptedDescriptions) {
  struct Case {
    const char* why;
    std::string json;
  };
  // 4032 functions is exactly the limit, one fewer than the case rejected above. A module without
  // functions uses up no export names, so the next module may share its export. Module and
  // function names may repeat freely, as uniqueness is judged on exports: 'a._' and 'b._' differ
  // although both functions are m.f.
  const Case cases[] = {
      {"a full module of 4032 functions, the last one named ZZ",
       R"({"modules": [)" + big_module("full", 4032) + "]}"},
      {"a shared export after a module without functions",
       R"({"modules": [{"name": "one", "export": "s", "functions": []},
                       {"name": "two", "export": "s", "functions": [
                         {"export": "_", "name": "f", "args": [], "return": "Void"}]}]})"},
      {"same module and function names under different exports",
       R"({"modules": [{"name": "m", "export": "a", "functions": [
                         {"export": "_", "name": "f", "args": [], "return": "Void"}]},
                       {"name": "m", "export": "b", "functions": [
                         {"export": "_", "name": "f", "args": [], "return": "Void"}]}]})"},
  };
  for (const Case& c : cases) {
    Result<TokenStream> r = generate_from(c.json);
    EXPECT_TRUE(r.ok()) << c.why << ": " << (r.ok() ? "" : r.error().message);
  }
}

// Checks the emission at full size, where comparing against a written-out expectation is
// impractical, by counting the items and sampling a few.
TEST(EnumerationValidation, FullModuleEmitsEveryFunctionInOrder) {
  TokenStream out = generate_ok(R"({"modules": [)" + big_module("full", 4032) + "]}");
  const TokenStream& functions = module_items(out)[3].group().stream();
  // One tree per function holds only because these functions have no docs; a doc attribute would
  // add two trees for its function and shift the indices used below.
  ASSERT_EQ(functions.size(), 4032u);
  // The first and last one-character names, the first two-character name, and the last name of
  // all: "_", "Z", "__" and "ZZ".
  for (std::size_t i : {std::size_t{0}, std::size_t{62}, std::size_t{63}, std::size_t{4031}}) {
    const TokenStream& item = functions[i].group().stream();
    // The literal's text is source text, so the quotes are part of it.
    EXPECT_EQ(item[0].literal().text(), "\"" + expected_export_name(i) + "\"");
    // With both bounds absent an item starts with the export, three commas and `fn`, which puts
    // the name at index 5. A bound that was present would move it by one.
    EXPECT_EQ(item[5].ident().text(), "f" + std::to_string(i));
  }
}

// Messages name the description as the macro call wrote it, not the path
// that was opened.
TEST(EnumerationValidation, MessageQuotesThePathAsWritten) {
  TempDir dir;
  // The function is misnamed on purpose, since an error message is needed to see which path it
  // quotes.
  dir.write("env.json", R"({"modules": [{"name": "m", "export": "m", "functions": [
      {"export": "x", "name": "f", "args": [], "return": "Void"}]}]})");
  testing_support::ManifestDirScope manifest(dir.path().string());
  const TokenStream input = testing_support::path_literal_input("env.json", Span{3});
  const GeneratorError expected{
      "unexpected host function export-name in 'env.json': m.f uses 'x' but expected '_'", Span{3}};
  // Through expand, a failure arrives as output tokens and not as an error Result, so the expected
  // error is turned into tokens in the same way before the two are compared.
  EXPECT_EQ(expand(MacroId::generate_call_macro_with_all_host_functions, input).output,
            expected.to_compile_error());
}

// The expected error is taken from load_root itself, so this test does not fix the loader's
// wording, only that the macro adds nothing to it and drops nothing from it. One path has no file
// behind it; the other holds valid JSON whose module lacks its other fields.
TEST(EnumerationValidation, LoaderErrorsPassThroughUnchanged) {
  TempDir dir;
  const std::string missing = (dir.path() / "absent.json").string();
  const std::string malformed = dir.write("bad.json", R"({"modules": [{"name": "m"}]})");
  for (const std::string& path : {missing, malformed}) {
    // Loaded with the same path and span as the macro input below, so that both errors describe
    // the same literal.
    Result<Root> loaded = load_root(literal_for(path, Span{9}));
    ASSERT_FALSE(loaded.ok());
    const TokenStream input = testing_support::path_literal_input(path, Span{9});
    EXPECT_EQ(expand(MacroId::generate_call_macro_with_all_host_functions, input).output,
              loaded.error().to_compile_error());
  }
}

// ---------------------------------------------------------------------------
// Collecting every violation (what `hostgen check` reports)

TEST(ExportNameCheck, CollectsEveryViolationInFileOrder) {
  // A misnamed function still counts as a position: `bad1` and `bad2` stand at 1 and 2, so `ok3`
  // at position 3 is right to use "2". If wrong names were skipped in the count, `ok3` would be
  // reported too.
  Root root = parse_ok(R"({"modules": [
    {"name": "a", "export": "a", "functions": [
      {"export": "_", "name": "ok0", "args": [], "return": "Void"},
      {"export": "1", "name": "bad1", "args": [], "return": "Void"},
      {"export": "2", "name": "bad2", "args": [], "return": "Void"},
      {"export": "2", "name": "ok3", "args": [], "return": "Void"}]},
    {"name": "b", "export": "a", "functions": [
      {"export": "_", "name": "dup0", "args": [], "return": "Void"},
      {"export": "0", "name": "new1", "args": [], "return": "Void"},
      {"export": "1", "name": "fresh2", "args": [], "return": "Void"}]}]})");
  std::vector<ExportNameViolation> all = check_export_names(root, "env.json", StopAt::Never);
  std::vector<std::string> messages;
  std::vector<std::string> functions;
  for (const ExportNameViolation& v : all) {
    messages.push_back(v.message);
    functions.push_back(v.function->name);
  }
  // bad1 and bad2 are misnamed and therefore never enter the table of used
  // names: b.new1 ("a.0") and b.fresh2 ("a.1") collide with nothing, while
  // a.ok3 ("a.2") took its name, so b's "a._" is the only duplicate.
  EXPECT_EQ(messages, (std::vector<std::string>{
                          "unexpected host function export-name in 'env.json': a.bad1 uses '1' "
                          "but expected '0'",
                          "unexpected host function export-name in 'env.json': a.bad2 uses '2' "
                          "but expected '1'",
                          "duplicate host function export-name in 'env.json': 'a._' used by both "
                          "'b.dup0' and 'a.ok0'",
                      }));
  // A duplicate is attributed to the later function, `dup0`, not to `ok0`, which had the name
  // first.
  EXPECT_EQ(functions, (std::vector<std::string>{"bad1", "bad2", "dup0"}));

  // Stopping early must give the same first violation as the full run, so that the macro's error
  // and the first one in the full list agree.
  std::vector<ExportNameViolation> first =
      check_export_names(root, "env.json", StopAt::FirstViolation);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].message, messages[0]);
}

// One function too many makes the names of the whole module moot. The wrong export of function 0
// and the "ZZZ" exports past the limit add no reports of their own, and checking goes on with the
// next module.
TEST(ExportNameCheck, OverfullModuleIsReportedAtItsFirstFunctionPastTheLimit) {
  Root root = parse_ok(R"({"modules": [)" + big_module("huge", 4040, true) +
                       R"(, {"name": "next", "export": "n", "functions": [
                          {"export": "0", "name": "g", "args": [], "return": "Void"}]}]})");
  std::vector<ExportNameViolation> all = check_export_names(root, "d.json", StopAt::Never);
  // Two in all: the size of `huge` and the misname in `next`. Fatal, because both elements are
  // read below.
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].message,
            "too many functions in module 'huge' in 'd.json': have 4040, limit is 4032");
  // Indices start at 0, so 4032 is the 4033rd function, the first beyond the limit. The comparison
  // is by address: a violation points into `root`, which has to outlive the list.
  EXPECT_EQ(all[0].function, &root.modules[0].functions[4032]);
  EXPECT_EQ(all[1].function, &root.modules[1].functions[0]);
}

// The host's check names the rule each problem breaks and where to show it.
TEST(ExportNameCheck, CheckDescriptionGivesKindAndPlace) {
  Root root = parse_ok(R"({"modules": [)" + big_module("huge", 4033) +
                       R"(, {"name": "next", "export": "n", "functions": [
                          {"export": "0", "name": "g", "args": [], "return": "Void"}]}]})");
  std::vector<DescriptionProblem> problems = check_description(root, "d.json");
  ASSERT_EQ(problems.size(), 2u);
  const Function& past_limit = root.modules[0].functions[4032];
  const Function& misnamed = root.modules[1].functions[0];
  EXPECT_EQ(problems[0].kind, "module-size");
  EXPECT_EQ(problems[0].function, &past_limit);
  // A size problem is shown at the function as a whole, since no single field of it is wrong.
  EXPECT_EQ(problems[0].at.offset, past_limit.at.offset);
  EXPECT_EQ(problems[1].kind, "export-name");
  EXPECT_EQ(problems[1].message,
            "unexpected host function export-name in 'd.json': next.g uses '0' but expected '_'");
  // A wrong export is shown at the export value, so the reader is taken to the text to be changed.
  EXPECT_EQ(problems[1].at.offset, misnamed.export_at.offset);
  // Guards the check above: if the two offsets were equal, it could not tell the export's place
  // from the function's.
  EXPECT_NE(misnamed.export_at.offset, misnamed.at.offset);
}

// ---------------------------------------------------------------------------
// The bundled example

TEST(ExampleDescription, PassesValidationAndEmitsEveryModule) {
  const std::string path = std::string(HOSTGEN_SOURCE_DIR) + "/examples/env.json";
  Result<Root> loaded = load_root(literal_for(path));
  ASSERT_TRUE(loaded.ok()) << loaded.error().message;
  // Every violation is asked for and none may exist, which is checked on its own before the
  // generator runs.
  EXPECT_TRUE(check_export_names(loaded.value(), path, StopAt::Never).empty());

  Result<TokenStream> r =
      testing_support::run_generator(enumeration::generate, loaded.value(), literal_for(path));
  ASSERT_TRUE(r.ok()) << r.error().message;
  const TokenStream& items = module_items(r.value());
  const std::vector<Module>& modules = loaded.value().modules;
  // Each module is four trees, `mod`, the name, the export literal and the brace group, so module
  // i starts at 4 * i and its name is at 4 * i + 1. Asserting the size first keeps the loop within
  // the stream.
  ASSERT_EQ(items.size(), 4 * modules.size());  // mod NAME "EXPORT" {...}
  for (std::size_t i = 0; i < modules.size(); ++i) {
    EXPECT_EQ(items[4 * i + 1].ident().text(), modules[i].name);
  }
}

// ---------------------------------------------------------------------------
// `hostgen check` reports every violation with its place in the file

#if !defined(_WIN32)
using testing_support::run_shell;
#endif

#if !defined(_WIN32)
TEST(CheckCommand, ReportsEveryExportNameViolationWithLineAndColumn) {
  const std::string dir = std::string(HOSTGEN_SOURCE_DIR) + "/tests/data/enumeration";
  testing_support::ShellResult r = run_shell(std::string(HOSTGEN_CLI_PATH) +
                                             " check --manifest-dir " + dir + " violations.json");
  EXPECT_EQ(r.status, 1) << r.output;
  // After the errors, the warnings of the functions the test macros call.
  const std::size_t warnings = r.output.find("\nwarning: ");
  ASSERT_NE(warnings, std::string::npos) << r.output;
  EXPECT_NE(r.output.find("lacks: \"recover_key_ecdsa_secp256k1\"", warnings), std::string::npos);
  EXPECT_EQ(r.output.substr(0, warnings + 1),
            "error: unexpected host function export-name in 'violations.json': "
            "context.get_ledger_sequence uses '2' but expected '0'\n"
            " --> violations.json:8:18\n"
            "  |\n"
            "8 |       {\"export\": \"2\", \"name\": \"get_ledger_sequence\", \"args\": [], "
            "\"return\": \"U32Val\"},\n"
            "  |                  ^^^\n"
            "  = help: its position makes it \"0\"\n"
            "error: duplicate host function export-name in 'violations.json': "
            "'x._' used by both 'extra.log_again' and 'context.log'\n"
            "  --> violations.json:16:18\n"
            "   |\n"
            "16 |       {\"export\": \"_\", \"name\": \"log_again\", \"args\": [], "
            "\"return\": \"Void\"},\n"
            "   |                  ^^^\n"
            "error: unexpected host function export-name in 'violations.json': "
            "extra.obj_cmp_again uses 'a' but expected '0'\n"
            "  --> violations.json:17:20\n"
            "   |\n"
            "17 |         {\"export\": \"a\", \"name\": \"obj_cmp_again\", \"args\": [], "
            "\"return\": \"i64\"}\n"
            "   |                    ^^^\n"
            "   = help: its position makes it \"0\"\n");
}
#endif

#if !defined(_WIN32)
TEST(CheckCommand, ExampleDescriptionIsClean) {
  testing_support::ShellResult r = run_shell(std::string(HOSTGEN_CLI_PATH) + " check " +
                                             HOSTGEN_SOURCE_DIR + "/examples/env.json");
  // The exit status alone decides; the output is attached to the failure message so that a newly
  // reported problem can be read there.
  EXPECT_EQ(r.status, 0) << r.output;
}
#endif

}  // namespace
}  // namespace hostgen
