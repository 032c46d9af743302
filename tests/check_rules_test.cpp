// The rules of `hostgen check`: each small description under
// tests/data/check gets exactly the diagnostics of its blessed outputs, X.json
// -> X.expected (the text rendering) and X.expected.jsonl (the JSON lines),
// in the order they are reported. HOSTGEN_BLESS=1 rewrites the expected files
// from what check says now (review the difference before committing it).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "lint/lint.h"
#include "lint/rules.h"
#include "render.h"
#include "test_support.h"

namespace hostgen::cli {
namespace {

using testing_support::TempDir;

const std::string kData = std::string(HOSTGEN_SOURCE_DIR) + "/tests/data/check";

bool blessing() {
  const char* bless = std::getenv("HOSTGEN_BLESS");
  return bless != nullptr && std::string(bless) == "1";
}

// Checks `name` relative to `dir` (standing in for CARGO_MANIFEST_DIR, so
// that messages and spans name the file as written).
lint::CheckResult check_in(const std::string& dir, const std::string& name) {
  testing_support::ManifestDirScope manifest(dir);
  return lint::check_description(name);
}

void expect_or_bless(const std::filesystem::path& path, const std::string& actual) {
  if (blessing()) {
    std::ofstream(path, std::ios::binary) << actual;
    return;
  }
  ASSERT_TRUE(std::filesystem::exists(path)) << path << " is missing: run with HOSTGEN_BLESS=1";
  EXPECT_EQ(actual, testing_support::read_file(path)) << path;
}

// Every fixture with its blessed outputs; no expected file without its
// fixture.
TEST(CheckRules, EachDescriptionGetsExactlyItsBlessedDiagnostics) {
  std::vector<std::string> fixtures;
  for (const auto& entry : std::filesystem::directory_iterator(kData)) {
    const std::string file = entry.path().filename().string();
    if (entry.path().extension() == ".json") fixtures.push_back(file);
  }
  std::sort(fixtures.begin(), fixtures.end());
  ASSERT_GE(fixtures.size(), 12u);
  std::set<std::string> codes;
  for (const std::string& name : fixtures) {
    SCOPED_TRACE(name);
    const lint::CheckResult r = check_in(kData, name);
    const Sources sources(name, r.lines);
    std::string text, json;
    for (const Diagnostic& d : r.diagnostics) {
      codes.insert(d.code);
      text += render_text(d, sources, false);
      json += render_json(d, sources);
      // A span names the file as written and lies in its text.
      if (d.primary) {
        EXPECT_EQ(d.primary->at.file, name);
        EXPECT_LE(d.primary->at.begin, d.primary->at.end);
        EXPECT_LE(d.primary->at.end, r.lines.text().size());
      }
    }
    const std::string stem = name.substr(0, name.size() - 5);
    expect_or_bless(kData + "/" + stem + ".expected", text);
    expect_or_bless(kData + "/" + stem + ".expected.jsonl", json);
  }
  for (const auto& entry : std::filesystem::directory_iterator(kData)) {
    std::string file = entry.path().filename().string();
    if (file.find(".expected") == std::string::npos) continue;
    const std::string stem = file.substr(0, file.find(".expected"));
    EXPECT_TRUE(std::filesystem::exists(kData + "/" + stem + ".json")) << file << " has no fixture";
  }
  // The fixtures show every rule that a small description can show (a module
  // past the size limit and a very large expansion need large ones: below).
  for (const lint::Rule& rule : lint::kRules) {
    const std::string code(rule.code);
    if (code == "read" || code == "module-size" || code == "large-expansion") continue;
    EXPECT_EQ(codes.count(code), 1u) << "no fixture shows " << code;
  }
}

<<<<<<< HEAD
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
=======
// Each diagnostic carries its rule's level; a code no rule has is no
// diagnostic of check.
TEST(CheckRules, DiagnosticsCarryTheirRulesLevel) {
  for (const auto& entry : std::filesystem::directory_iterator(kData)) {
    if (entry.path().extension() != ".json") continue;
    const std::string name = entry.path().filename().string();
    for (const Diagnostic& d : check_in(kData, name).diagnostics) {
      const lint::Rule* rule = lint::find_rule(d.code);
      ASSERT_NE(rule, nullptr) << name << ": " << d.code;
      EXPECT_EQ(rule->level, d.level) << name << ": " << d.code;
    }
  }
>>>>>>> 9d704eb (check: blessed expected outputs per fixture (text and JSON lines, HOSTGEN_BLESS=1 rewrites them), --list-rules, the README's table held against the rule table; diagnostics in rustc's JSON shape, summaries as JSON objects in json format and with escaped file names; the load error's place given once)
}

// The README's table of check's codes is the rule table: the same codes in
// the same order, with their levels and summaries.
TEST(CheckRules, ReadmeTableIsTheRuleTable) {
  const std::string readme =
      testing_support::read_file(std::string(HOSTGEN_SOURCE_DIR) + "/README.md");
  const std::string heading = "| Code | Level | Reported for |\n|---|---|---|\n";
  const std::size_t start = readme.find(heading);
  ASSERT_NE(start, std::string::npos) << "the README has no table of check's codes";
  std::string rows;
  for (std::size_t at = start + heading.size(); at < readme.size() && readme[at] == '|';) {
    const std::size_t end = readme.find('\n', at);
    rows += readme.substr(at, end - at + 1);
    at = end + 1;
  }
  std::string expected;
  for (const lint::Rule& r : lint::kRules) {
    expected += "| `" + std::string(r.code) + "` | " + std::string(level_name(r.level)) + " | " +
                std::string(r.summary) + " |\n";
  }
  EXPECT_EQ(rows, expected);
}

// The parts of a diagnostic that the large cases below compare: level, code,
// line and character column of the primary span, message and notes.
std::string show(const Diagnostic& d, const LineIndex& lines) {
  std::string s = std::string(level_name(d.level)) + "[" + d.code + "] ";
  if (d.primary) {
    const Location at = locate(lines, d.primary->at.begin);
    s += std::to_string(at.line) + ":" + std::to_string(at.column) + " ";
  }
  s += d.message;
  for (const Note& n : d.notes) {
    s += std::string("\n    ") + (n.kind == NoteKind::Help ? "help: " : "note: ") + n.message;
  }
  return s;
}

void expect_diagnostics(const std::string& dir, const std::string& name,
                        const std::vector<std::string>& expected) {
  const lint::CheckResult r = check_in(dir, name);
  std::string actual_text, expected_text;
  for (const Diagnostic& d : r.diagnostics) actual_text += show(d, r.lines) + "\n";
  for (const std::string& e : expected) expected_text += e + "\n";
  EXPECT_EQ(actual_text, expected_text) << name;
}

const std::string kDispatch = "generate_synth_dispatch_host_fn_tests";

// The bundled example is clean: no diagnostic at all.
TEST(CheckRules, ExampleDescriptionIsClean) {
  lint::CheckResult r =
      lint::check_description(std::string(HOSTGEN_SOURCE_DIR) + "/examples/env.json");
  ASSERT_TRUE(r.root.has_value());
  for (const Diagnostic& d : r.diagnostics) ADD_FAILURE() << show(d, r.lines);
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
                     {"error[module-size] 4034:1 too many functions in module 'big' in "
                      "'full.json': have 4033, limit is 4032"});

  std::string args;
  for (int i = 0; i < 2000; ++i) {
    args += std::string(i ? ", " : "") + "{\"name\": \"a" + std::to_string(i) +
            "\", \"type\": \"VecObject\"}";
  }
  dir.write("wide.json", "{\"modules\": [{\"name\": \"m\", \"export\": \"m\", \"functions\": [\n" +
                             functions_json(1, args) + "]}]}");
  expect_diagnostics(
      dir.path().string(), "wide.json",
      {"warning[large-expansion] 2:25 " + kDispatch +
       " would expand to about 167 MB of Rust source\n"
       "    note: function \"f0\" alone accounts for about 165 MB: 2,000 invalid-object-handle "
       "tests of 2,000 arguments each, which grow as the square of its object arguments"});
}

}  // namespace
}  // namespace hostgen::cli
