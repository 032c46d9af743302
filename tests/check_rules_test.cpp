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
#include <iterator>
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
}

// Rows that share a function stand together and run at one stage, so that
// the linter, which calls each function once where its first row stands,
// runs each rule once.
TEST(CheckRules, RowsSharingAFunctionStandTogether) {
  const std::size_t n = std::size(lint::kRules);
  for (std::size_t i = 0; i < n; ++i) {
    const lint::Rule& r = lint::kRules[i];
    if (r.run == nullptr) {
      EXPECT_EQ(r.stage, lint::Stage::Load) << r.code;
      continue;
    }
    for (std::size_t j = i + 1; j < n; ++j) {
      if (lint::kRules[j].run != r.run) continue;
      EXPECT_EQ(lint::kRules[j - 1].run, r.run) << r.code << " and " << lint::kRules[j].code;
      EXPECT_EQ(lint::kRules[j].stage, r.stage) << r.code << " and " << lint::kRules[j].code;
    }
  }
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
  // These cases are about other rules: the functions the test macros call
  // whatever the description holds have their own fixture.
  for (const Diagnostic& d : r.diagnostics) {
    if (d.code != "missing-function") actual_text += show(d, r.lines) + "\n";
  }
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

  // One function of N object arguments: N tests of N arguments each. The
  // size counted decides, not the estimate: 1,230 arguments are estimated
  // past half the limit and counted below it; 1,400 are estimated below the
  // limit and counted past it.
  struct Case {
    int arguments;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {1230, {}},
      {1400,
       {"warning[large-expansion] 2:25 " + kDispatch +
        " would expand to about 104 MB of Rust source\n"
        "    note: function \"f0\" accounts for about 99% of it: 1,400 invalid-object-handle "
        "tests of 1,400 arguments each, which grow as the square of its object arguments"}},
      {2000,
       {"warning[large-expansion] 2:25 " + kDispatch +
        " would expand to about 212 MB of Rust source\n"
        "    note: function \"f0\" accounts for about 99% of it: 2,000 invalid-object-handle "
        "tests of 2,000 arguments each, which grow as the square of its object arguments"}},
  };
  for (const Case& c : cases) {
    std::string args;
    for (int i = 0; i < c.arguments; ++i) {
      args += std::string(i ? ", " : "") + "{\"name\": \"a" + std::to_string(i) +
              "\", \"type\": \"VecObject\"}";
    }
    const std::string name = "wide" + std::to_string(c.arguments) + ".json";
    dir.write(name, "{\"modules\": [{\"name\": \"m\", \"export\": \"m\", \"functions\": [\n" +
                        functions_json(1, args) + "]}]}");
    expect_diagnostics(dir.path().string(), name, c.expected);
  }
}

}  // namespace
}  // namespace hostgen::cli
