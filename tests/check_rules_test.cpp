// The rules of `hostgen check`: for each small description under
// tests/data/check, exactly the diagnostics it gets (level, code, message,
// line, column, notes), in the order they are reported.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "lint/lint.h"
#include "test_support.h"

namespace hostgen::cli {
namespace {

using testing_support::TempDir;

const std::string kData = std::string(HOSTGEN_SOURCE_DIR) + "/tests/data/check";

struct Expected {
  Level level;
  std::string code;
  std::uint32_t line, column;
  std::string message;
  std::vector<std::string> notes = {};
};

const char* level_text(Level level) {
  return level == Level::Error ? "error" : level == Level::Warning ? "warning" : "note";
}

std::string show(const Diagnostic& d) {
  std::string s = std::string(level_text(d.level)) + "[" + d.code + "] " + std::to_string(d.line) +
                  ":" + std::to_string(d.column) + " " + d.message;
  for (const std::string& n : d.notes) s += "\n    " + n;
  return s;
}
std::string show(const Expected& e) {
  Diagnostic d;
  d.level = e.level;
  d.code = e.code;
  d.line = e.line;
  d.column = e.column;
  d.message = e.message;
  d.notes = e.notes;
  return show(d);
}

// Checks `name` relative to `dir` (standing in for CARGO_MANIFEST_DIR, so
// that messages quote the name as written) and compares every diagnostic.
void expect_diagnostics(const std::string& dir, const std::string& name,
                        const std::vector<Expected>& expected) {
  lint::CheckResult r = [&] {
    testing_support::ManifestDirScope manifest(dir);
    return lint::check_description(name);
  }();
  std::string actual_text, expected_text;
  for (const Diagnostic& d : r.diagnostics) actual_text += show(d) + "\n";
  for (const Expected& e : expected) expected_text += show(e) + "\n";
  EXPECT_EQ(actual_text, expected_text) << name;
  for (const Diagnostic& d : r.diagnostics) {
    EXPECT_EQ(d.file, name);
    if (d.line == 0) continue;
    // The offset is the same place as line and column.
    std::string text = testing_support::read_file(dir + "/" + name);
    std::size_t line_start = 0;
    for (std::uint32_t l = 1; l < d.line; ++l) line_start = text.find('\n', line_start) + 1;
    EXPECT_EQ(d.offset, line_start + d.column - 1) << show(d);
  }
}

constexpr auto E = Level::Error;
constexpr auto W = Level::Warning;
const std::string kEnum = "generate_call_macro_with_all_host_functions";
const std::string kExpr = "generate_synth_wasm_expr_type";
const std::string kDispatch = "generate_synth_dispatch_host_fn_tests";
const std::string kLinear = "generate_linear_memory_host_fn_tests";
struct Case {
  std::string file;
  std::vector<Expected> diagnostics;
};

TEST(CheckRules, EachDescriptionGetsExactlyItsDiagnostics) {
  const std::vector<Case> cases = {
      {"clean.json", {}},
      // The loader's first problem; a misspelt required member is both
      // unknown (with the key it resembles) and missing.
      {"load_syntax.json",
       {{E, "parse", 2, 48,
         "error parsing file 'load_syntax.json': trailing comma at line 2 column 48"}}},
      {"load_misspelt_required.json",
       {{W,
         "unknown-member",
         2,
         32,
         "unknown member \"funtions\" in a Module is ignored",
         {"help: did you mean \"functions\"?"}},
        {E, "parse", 2, 46,
         "error parsing file 'load_misspelt_required.json': missing field `functions` at line 2 "
         "column 46"}}},
      // Every violation, each at the export's value.
      {"export_names.json",
       {{E, "export-name", 4, 16,
         "unexpected host function export-name in 'export_names.json': a.g uses '1' but "
         "expected '0'"},
        {E, "export-name", 7, 16,
         "duplicate host function export-name in 'export_names.json': 'x._' used by both 'b.h' "
         "and 'a.f'"}}},
      // Each text names exactly the macros that form an identifier it spoils:
      // "" still makes `wasm_module_calling_`; "1x" is only an argument type
      // of a function out of protocol range (so only the enumeration names it
      // raw); "2x" is the constant type of a `_const` form.
      {"identifiers.json",
       {{E, "invalid-identifier", 2, 12,
         "module name \"m\\0\" is not a valid identifier: " + kEnum + " panics on it"},
        {E, "invalid-identifier", 3, 29,
         "function name \"sleep-for\" is not a valid identifier: " + kEnum + ", " + kExpr +
             " and " + kDispatch + " panic on it"},
        {E, "invalid-identifier", 4, 29,
         "function name \"\" is not a valid identifier: " + kEnum + " and " + kExpr +
             " panic on it"},
        {E,
         "invalid-identifier",
         5,
         29,
         "function name \"r#fn\" is not a valid identifier: " + kEnum + ", " + kExpr + " and " +
             kDispatch + " panic on it",
         {"help: names are taken as written and never made raw identifiers; drop the `r#`"}},
        {E, "invalid-identifier", 6, 65,
         "argument type \"Vec<u8>\" is not a valid identifier: " + kEnum + ", " + kExpr + " and " +
             kDispatch + " panic on it"},
        {E, "invalid-identifier", 6, 124,
         "return type \"$crate\" is not a valid identifier: " + kEnum + " and " + kExpr +
             " panic on it"},
        {E, "invalid-identifier", 7, 29,
         "function name \"\U0001F980\" is not a valid identifier: " + kEnum + ", " + kExpr +
             " and " + kDispatch + " panic on it"},
        {E, "invalid-identifier", 8, 68,
         "argument type \"1x\" is not a valid identifier: " + kEnum + " panics on it"},
        {E, "invalid-identifier", 9, 71,
         "argument type \"2x\" is not a valid identifier: " + kEnum + " and " + kExpr +
             " panic on it"},
        {E, "invalid-identifier", 10, 29,
         "function name \"a-b_linear_memory\" is not a valid identifier: " + kEnum + ", " + kExpr +
             ", " + kDispatch + " and " + kLinear + " panic on it"}}},
      {"keywords.json",
       {{W, "keyword", 2, 12,
         "module name \"mod\" is a keyword in every edition: " + kEnum + " uses it as a name"},
        {W, "keyword", 3, 29,
         "function name \"fn\" is a keyword in every edition: " + kEnum + " and " + kExpr +
             " use it as a name"},
        {W, "keyword", 3, 53,
         "argument name \"async\" is a keyword from edition 2018 on: " + kEnum + " and " + kExpr +
             " use it as a name"},
        {W, "keyword", 4, 29,
         "function name \"try\" is a reserved keyword from edition 2018 on: " + kEnum + " and " +
             kExpr + " use it as a name"},
        {W, "keyword", 4, 54,
         "argument name \"_\" is the wildcard pattern, not a name: " + kEnum + " and " + kExpr +
             " use it as a name"},
        {W, "keyword", 4, 67,
         "argument type \"gen\" is a reserved keyword from edition 2024 on: " + kEnum +
             " uses it as a name"},
        {W, "keyword", 4, 86,
         "return type \"union\" is a weak keyword in every edition (a keyword in some "
         "positions): " +
             kEnum + " uses it as a name"}}},
      {"duplicates.json",
       {{W, "duplicate-name", 3, 84,
         "duplicate argument name \"k\" in function \"put\", first at line 3 column 54"},
        {W, "duplicate-name", 6, 29,
         "duplicate function name \"put\", first at line 3 column 29"}}},
      // Different bytes, one identifier once in NFC.
      {"nfc.json",
       {{W,
         "nfc-twin",
         4,
         29,
         "function name \"\u212Bngstr\u00F6m\" and \"\u00C5ngstr\u00F6m\" at line 3 column 29 "
         "are one identifier after NFC normalization",
         {"note: U+212B U+006E U+0067 U+0073 U+0074 U+0072 U+00F6 U+006D here, U+00C5 U+006E "
          "U+0067 U+0073 U+0074 U+0072 U+00F6 U+006D there; the compiler compares identifiers "
          "in NFC"}},
        {W,
         "nfc-twin",
         4,
         73,
         "type \"\u2126mega\" and \"\u03A9mega\" at line 3 column 73 are one identifier after "
         "NFC normalization",
         {"note: U+2126 U+006D U+0065 U+0067 U+0061 here, U+03A9 U+006D U+0065 U+0067 U+0061 "
          "there; the compiler compares identifiers in NFC"}},
        {W,
         "nfc-twin",
         6,
         12,
         "module name \"cafe\\u{301}\" and \"caf\u00E9\" at line 2 column 12 are one identifier "
         "after NFC normalization",
         {"note: U+0063 U+0061 U+0066 U+0065 U+0301 here, U+0063 U+0061 U+0066 U+00E9 there; "
          "the compiler compares identifiers in NFC"}}}},
      // Three host functions are named like forms the expression macro
      // makes. (f's second wrong-type test would be named like f_VecObject's;
      // the dispatch macro renames it, so that is no collision.)
      {"generated.json",
       {{W, "generated-name", 5, 29,
         "function name \"sub_Bool\" makes " + kExpr +
             " emit variant `sub_Bool` of `ExprVal`, which it also makes itself"},
        {W, "generated-name", 6, 29,
         "function name \"existing_or_sub_expr\" makes " + kExpr +
             " emit variant `existing_or_sub_expr` of `ExprU32Val`, which it also makes itself"},
        {W, "generated-name", 7, 29,
         "function name \"Bool_const\" makes " + kExpr +
             " emit variant `Bool_const` of `ExprBool`, which it also makes itself"}}},
      // 21..=21 is a range; 22..=20 is none.
      {"protocol.json",
       {{W, "protocol-range", 4, 32,
         "min_supported_protocol 22 is greater than max_supported_protocol 20: no protocol "
         "version supports \"gone\""}}},
      // Each at its key; a case slip or a small misspelling gets the key it
      // resembles, a deliberate extra member none.
      {"unknown.json",
       {{W,
         "unknown-member",
         3,
         44,
         "unknown member \"Name\" in an Arg is ignored",
         {"help: did you mean \"name\"?"}},
        {W,
         "unknown-member",
         4,
         6,
         "unknown member \"min_suported_protocol\" in a Function is ignored",
         {"help: did you mean \"min_supported_protocol\"?"}},
        {W, "unknown-member", 5, 6, "unknown member \"comment\" in a Module is ignored"},
        {W,
         "unknown-member",
         6,
         4,
         "unknown member \"Modules\" in a Root is ignored",
         {"help: did you mean \"modules\"?"}}}},
      // Escaped in the messages, so that they show.
      {"invisible.json",
       {{W, "invisible-character", 2, 27,
         "module export \"m\\u{200b}\" contains U+200B ZERO WIDTH SPACE, an invisible character"},
        {E, "invalid-identifier", 3, 65,
         "argument type \"Val\\u{2066}\" is not a valid identifier: " + kEnum + " and " + kExpr +
             " panic on it"},
        {W, "invisible-character", 3, 65,
         "argument type \"Val\\u{2066}\" contains U+2066 LEFT-TO-RIGHT ISOLATE, a bidirectional "
         "control character"},
        {W, "invisible-character", 4, 14,
         "the docs of function \"f\" contain U+202E RIGHT-TO-LEFT OVERRIDE, a bidirectional "
         "control character (and 3 more such characters)"}}},
  };
  for (const Case& c : cases) expect_diagnostics(kData, c.file, c.diagnostics);
}

// The bundled example is clean: no diagnostic at all.
TEST(CheckRules, ExampleDescriptionIsClean) {
  lint::CheckResult r =
      lint::check_description(std::string(HOSTGEN_SOURCE_DIR) + "/examples/env.json");
  ASSERT_TRUE(r.root.has_value());
  for (const Diagnostic& d : r.diagnostics) ADD_FAILURE() << show(d);
}

std::string functions_json(std::size_t count, const std::string& args) {
  const std::string alphabet = "_0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    // Past the last two-character name the export no longer matters.
    const std::size_t p = std::min<std::size_t>(i, 4031);
    std::string exp = p < 63 ? std::string(1, alphabet[p])
                             : std::string{alphabet[(p - 63) / 63], alphabet[(p - 63) % 63]};
    if (i > 0) out += ",\n";
    out += "{\"export\": \"" + exp + "\", \"name\": \"f" + std::to_string(i) + "\", \"args\": [" +
           args + "], \"return\": \"Void\"}";
  }
  return out;
}

// Descriptions too big for a fixture: a module past the enumeration's limit
// (reported at its first function past the limit), and one function whose
// invalid-handle tests grow as the square of its 2,000 object arguments.
TEST(CheckRules, OverFullModulesAndVeryLargeExpansions) {
  TempDir dir;
  dir.write("full.json",
            "{\"modules\": [{\"name\": \"big\", \"export\": \"b\", \"functions\": [\n" +
                functions_json(4033, "") + "]}]}");
  expect_diagnostics(dir.path().string(), "full.json",
                     {{E, "module-size", 4034, 1,
                       "too many functions in module 'big' in 'full.json': have 4033, limit is "
                       "4032"}});

  std::string args;
  for (int i = 0; i < 2000; ++i) {
    args += std::string(i ? ", " : "") + "{\"name\": \"a" + std::to_string(i) +
            "\", \"type\": \"VecObject\"}";
  }
  dir.write("wide.json", "{\"modules\": [{\"name\": \"m\", \"export\": \"m\", \"functions\": [\n" +
                             functions_json(1, args) + "]}]}");
  expect_diagnostics(
      dir.path().string(), "wide.json",
      {{W,
        "large-expansion",
        2,
        25,
        kDispatch + " would expand to about 167 MB of Rust source",
        {"note: function \"f0\" alone accounts for about 165 MB: 2,000 invalid-object-handle "
         "tests of 2,000 arguments each, which grow as the square of its object arguments"}}});
}

}  // namespace
}  // namespace hostgen::cli
