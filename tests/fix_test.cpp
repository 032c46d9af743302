// The fixer of `check --fix`: which fixes it finds and applies, that it
// changes only the bytes of the values it fixes, its unified diff, and
// that it never writes over a file that changed since it was read.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fix/edits.h"
#include "fix/fixes.h"
#include "fix/replace_file.h"
#include "fix/unified_diff.h"
#include "lint/lint.h"
#include "sources.h"
#include "test_support.h"

namespace hostgen::cli::fix {
namespace {

const std::string kData = std::string(HOSTGEN_SOURCE_DIR) + "/tests/data";

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::vector<std::string> titles(const std::vector<AppliedFix>& applied) {
  std::vector<std::string> out;
  for (const AppliedFix& a : applied) {
    out.push_back(std::to_string(a.line) + " " + a.fix.code + ": " + a.fix.title);
  }
  return out;
}

// An inserted function shifts the exports after it; a misspelt optional
// member, a misspelt required one (the file loads only once it is fixed)
// and a misspelt type are corrected; the ambiguous type and the unknown
// "comment" stay; every other byte is the file's own.
TEST(Fix, CorrectsExactlyTheFixableValues) {
  std::string text = slurp(kData + "/fix/broken.json");
  const std::vector<AppliedFix> applied = fix_all("broken.json", text);
  EXPECT_EQ(text, slurp(kData + "/fix/broken.fixed.json"));
  EXPECT_EQ(titles(applied), (std::vector<std::string>{
                                 R"(9 export-name: renumber export "0" to "1")",
                                 R"(9 unknown-type: change type "U32Vla" to "U32Val")",
                                 R"(10 unknown-member: rename member "dcos" to "docs")",
                                 R"(11 export-name: renumber export "1" to "2")",
                                 R"(11 unknown-member: rename member "retrun" to "return")",
                                 R"(12 export-name: renumber export "2" to "3")",
                                 R"(17 export-name: renumber export "1" to "_")",
                             }));
}

// Over every fixture: after fixing, nothing fixable is left, and none of
// the diagnostics a fix was applied for is reported again (a renumbered
// export may still clash with another module's: that is another message).
TEST(Fix, CheckReportsNoneOfTheFixedDiagnosticsAfterwards) {
  std::size_t fixed_files = 0;
  for (const char* dir : {"/check", "/fix", "/description", "/enumeration"}) {
    for (const auto& entry : std::filesystem::directory_iterator(kData + dir)) {
      if (entry.path().extension() != ".json") continue;
      std::string text = slurp(entry.path().string());
      auto seen = [](const lint::CheckResult& r) {
        std::vector<std::string> out;
        for (const Diagnostic& d : r.diagnostics) {
          const std::size_t line = d.primary ? locate(r.lines, d.primary->at.begin).line : 0;
          out.push_back(d.code + " " + std::to_string(line) + " " + d.message);
        }
        return out;
      };
      const std::vector<std::string> before = seen(lint::check_text("f.json", text));
      const std::vector<AppliedFix> applied = fix_all("f.json", text);
      if (applied.empty()) continue;
      ++fixed_files;
      const lint::CheckResult after = lint::check_text("f.json", text);
      EXPECT_TRUE(find_fixes(text, after).empty()) << entry.path();
      for (const std::string& d : seen(after)) {
        for (const AppliedFix& a : applied) {
          const std::string fixed_here = a.fix.code + " " + std::to_string(a.line) + " ";
          EXPECT_FALSE(d.rfind(fixed_here, 0) == 0 &&
                       std::find(before.begin(), before.end(), d) != before.end())
              << entry.path() << ": " << d;
        }
      }
    }
  }
  EXPECT_GE(fixed_files, 2u);
}

// A fix is applied only when it is the one clear reading.
TEST(Fix, LeavesWhatIsNotCertain) {
  struct Case {
    const char* why;
    const char* text;
  };
  const Case cases[] = {
      // "Docs" is "docs" but for case, and the object has "docs" already:
      // renaming would make a duplicate.
      {"target key present",
       R"({"modules": [{"name": "m", "export": "m", "functions": [)"
       R"({"export": "_", "name": "f", "args": [], "return": "Void", "docs": "a", "Docs": "b"}]}]})"},
      // "nme" is one edit from "name" only in Arg, but "nam" in an Arg
      // with "name" present would be a duplicate too; and "tipe" is
      // "type" with one edit: but the Arg has "type".
      {"arg keys present",
       R"({"modules": [{"name": "m", "export": "m", "functions": [{"export": "_", "name": "f",)"
       R"( "args": [{"name": "a", "type": "Val", "tipe": "Val"}], "return": "Void"}]}]})"},
      // One edit from both I32Val and U32Val.
      {"ambiguous type",
       R"({"modules": [{"name": "m", "export": "m", "functions": [{"export": "_", "name": "f",)"
       R"( "args": [{"name": "a", "type": "X32Val"}], "return": "Void"}]}]})"},
      // Short names are taken as misspelt only for their letter case.
      {"short type", R"({"modules": [{"name": "m", "export": "m", "functions": [)"
                     R"({"export": "_", "name": "f", "args": [], "return": "u9"}]}]})"},
      // A name used twice is meant.
      {"type used twice",
       R"({"modules": [{"name": "m", "export": "m", "functions": [{"export": "_", "name": "f",)"
       R"( "args": [{"name": "a", "type": "U32Vals"}], "return": "U32Vals"}]}]})"},
      // No syntax tree, so no key can be placed.
      {"broken JSON", R"({"modules": [{"name": "m", "nmae": "x", )"},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    const std::vector<AppliedFix> applied = fix_all("f.json", text);
    EXPECT_EQ(text, c.text) << c.why;
    EXPECT_TRUE(applied.empty()) << c.why << ": " << (applied.empty() ? "" : applied[0].fix.title);
  }
}

// A module over the size limit keeps its names: the macro looks at none.
TEST(Fix, LeavesAnOverFullModule) {
  std::string text = R"({"modules": [{"name": "m", "export": "m", "functions": [)";
  for (int i = 0; i < 4033; ++i) {
    text +=
        std::string(i ? "," : "") + R"({"export": "x", "name": "f", "args": [], "return": "Void"})";
  }
  text += "]}]}";
  const std::string before = text;
  EXPECT_TRUE(fix_all("f.json", text).empty());
  EXPECT_EQ(text, before);
}

TEST(Fix, EditsApplyInAnyOrderAndOverlapsAreDropped) {
  std::vector<std::size_t> dropped;
  EXPECT_EQ(apply_edits("abcdef", {{4, 5, "E"}, {0, 1, "AA"}, {0, 2, "x"}}, &dropped), "AAbcdEf");
  EXPECT_EQ(dropped, (std::vector<std::size_t>{2}));
  EXPECT_EQ(apply_edits("abc", {{3, 3, "!"}, {1, 1, "-"}}), "a-bc!");
}

TEST(Fix, UnifiedDiff) {
  struct Case {
    const char* why;
    std::string before, after, diff;
  };
  std::string many;
  for (int i = 1; i <= 20; ++i) many += "l" + std::to_string(i) + "\n";
  std::string two_apart = many, close = many;
  two_apart.replace(two_apart.find("l2\n"), 3, "L2\n");
  two_apart.replace(two_apart.find("l19\n"), 4, "L19\n");
  close.replace(close.find("l5\n"), 3, "L5\n");
  close.replace(close.find("l11\n"), 4, "L11\n");
  const Case cases[] = {
      {"one line", "a\nb\n", "a\nc\n", "--- a/f.json\n+++ b/f.json\n@@ -1,2 +1,2 @@\n a\n-b\n+c\n"},
      {"no final newline", "a\nb", "a\nc",
       "--- a/f.json\n+++ b/f.json\n@@ -1,2 +1,2 @@\n a\n-b\n\\ No newline at end of file\n+c\n"
       "\\ No newline at end of file\n"},
      {"changes far apart make two hunks", many, two_apart,
       "--- a/f.json\n+++ b/f.json\n@@ -1,5 +1,5 @@\n l1\n-l2\n+L2\n l3\n l4\n l5\n"
       "@@ -16,5 +16,5 @@\n l16\n l17\n l18\n-l19\n+L19\n l20\n"},
      {"changes six lines apart share one", many, close,
       "--- a/f.json\n+++ b/f.json\n@@ -2,13 +2,13 @@\n l2\n l3\n l4\n-l5\n+L5\n l6\n l7\n l8\n"
       " l9\n l10\n-l11\n+L11\n l12\n l13\n l14\n"},
      {"a line added", "a\nb\n", "a\nx\nb\n",
       "--- a/f.json\n+++ b/f.json\n@@ -1,2 +1,3 @@\n a\n+x\n b\n"},
      {"equal", "a\n", "a\n", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(unified_diff("f.json", c.before, c.after), c.diff) << c.why;
  EXPECT_EQ(unified_diff("/abs/f.json", "a\n", "b\n"),
            "--- /abs/f.json\n+++ /abs/f.json\n@@ -1 +1 @@\n-a\n+b\n");
}

TEST(Fix, WritesOnlyOverTheBytesItWasMadeFrom) {
  testing_support::TempDir dir;
  const std::string path = (dir.path() / "env.json").string();
  std::ofstream(path, std::ios::binary) << "changed meanwhile";
  EXPECT_NE(write_if_unchanged(path, "original", "fixed"), "");
  EXPECT_EQ(slurp(path), "changed meanwhile");
  EXPECT_EQ(write_if_unchanged(path, "changed meanwhile", "fixed"), "");
  EXPECT_EQ(slurp(path), "fixed");
  // No temporary file is left beside it.
  std::size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    files += e.is_regular_file();
  EXPECT_EQ(files, 1u);
}

}  // namespace
}  // namespace hostgen::cli::fix
