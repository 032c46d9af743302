/*
 * Checks that RawNames turns the identifier `gen` into `r#gen` for edition 2024 and passes text
 * through unchanged for 2015 and 2021. The helper feeds chunks to one writer, calls finish and
 * returns what the sink gathered. The table puts `gen` beside and inside strings, characters,
 * lifetimes, numbers and nested comments.
 */
#include "raw_names.h"

#include <gtest/gtest.h>

#include <string>

namespace hostgen::cli {
namespace {

// A chunk may end inside a name or a string, so the output counts as complete only after finish.
std::string rewrite(int edition, const std::vector<std::string_view>& chunks) {
  std::string out;
  RawNames raw(edition, [&](std::string_view s) { out += s; });
  for (std::string_view c : chunks) raw.write(c);
  raw.finish();
  return out;
}

TEST(RawNames, OnlyNamesTheEditionRefusesBecomeRaw) {
  struct Case {
    const char* text;
    const char* in_2024;
  };
  const Case cases[] = {
      {"fn gen(gen: u32) -> gen", "fn r#gen(r#gen: u32) -> r#gen"},
      {"gen", "r#gen"},
      {"r#gen generic regen gen_ _gen", "r#gen generic regen gen_ _gen"},
      // Keywords of 2021 already are what the macros' names refuse; names
      // that cannot be raw stay too; weak keywords are names.
      {"async try self crate safe union", "async try self crate safe union"},
      {"\"gen\" \"a\\\"gen\\\\\" gen", "\"gen\" \"a\\\"gen\\\\\" r#gen"},
      {"r\"gen\" r#\"gen\"# r##\"x\"#gen\"## gen", "r\"gen\" r#\"gen\"# r##\"x\"#gen\"## r#gen"},
      {"b\"gen\" br\"gen\" c\"gen\" cr#\"gen\"# gen",
       "b\"gen\" br\"gen\" c\"gen\" cr#\"gen\"# r#gen"},
      {"'g' '\\'' gen b'g' gen", "'g' '\\'' r#gen b'g' r#gen"},
      {"'gen: loop {} &'gen T gen", "'gen: loop {} &'gen T r#gen"},
      {"'\\u{67}' '\xC3\xA9' gen", "'\\u{67}' '\xC3\xA9' r#gen"},
      {"1gen 0x1fgen 1.5 gen", "1gen 0x1fgen 1.5 r#gen"},
      {"// gen\ngen /* gen /* gen */ gen */ gen", "// gen\nr#gen /* gen /* gen */ gen */ r#gen"},
      {"a/gen*gen", "a/r#gen*r#gen"},
      {"\xC3\xA9gen gen\xC3\xA9 gen", "\xC3\xA9gen gen\xC3\xA9 r#gen"},
  };
  for (const Case& c : cases) {
    const std::string text = c.text;
    EXPECT_EQ(rewrite(2024, {text}), c.in_2024) << text;
    EXPECT_EQ(rewrite(2021, {text}), text);
    EXPECT_EQ(rewrite(2015, {text}), text);
    // Cut anywhere, the text comes out the same.
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
      // Cuts run from 0 to the full size, so the first and last give an empty chunk. "gen" cut at
      // 2 arrives as "ge" and "n" and must still become "r#gen".
      std::string_view v = text;
      EXPECT_EQ(rewrite(2024, {v.substr(0, cut), v.substr(cut)}), c.in_2024)
          << text << " cut at " << cut;
    }
  }
}

}  // namespace
}  // namespace hostgen::cli
