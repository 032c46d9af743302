// NFC normalisation as the compiler applies it to identifiers.
#include "lint/nfc.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"
#include "tokens/utf8.h"

namespace hostgen::cli::lint {
namespace {

// Each case gives what to_nfc must return for `in`. The blocked mark shows the steps: U+1E0B
// splits into d and U+0307, the added U+0323 has a lower class and sorts before it, d composes
// with U+0323 to U+1E0D, and U+0307 is left over.
TEST(Nfc, ComposesOrdersAndKeepsWhatItCannotRead) {
  struct Case {
    const char* what;
    std::string in, out;
  };
  // The last case splits its literals after \xff because a hex escape takes in every hex digit
  // that follows, so an adjoining `e` would become part of it.
  const Case cases[] = {
      {"ASCII is unchanged", "sleep_for", "sleep_for"},
      {"base + combining acute composes",
       "caf"
       "e\u0301",
       "caf\u00e9"},
      {"precomposed stays", "caf\u00e9", "caf\u00e9"},
      {"Hangul jamo compose by arithmetic", "\u1100\u1161\u11A8", "\uAC01"},
      {"Hangul LV + T composes", "\uAC00\u11A8", "\uAC01"},
      {"marks are put in class order", "q\u0307\u0323", "q\u0323\u0307"},
      {"a blocked mark stays apart", "\u1E0B\u0323", "\u1E0D\u0307"},
      {"singleton decomposition", "\u212B", "\u00C5"},
      {"composition exclusion stays decomposed", "\u0958", "\u0915\u093C"},
      {"same class blocks the second mark", "a\u0301\u0301", "\u00E1\u0301"},
      {"invalid UTF-8 kept, the rest normalised",
       "a\xff"
       "e\u0301",
       "a\xff\u00e9"},
  };
  for (const Case& c : cases) EXPECT_EQ(to_nfc(c.in), c.out) << c.what;
}

// Turns one column, such as "0044 0307", into UTF-8, here the bytes 44 CC 87.
std::string utf8_of(const std::string& hex_code_points) {
  std::istringstream in(hex_code_points);
  std::string out, word;
  while (in >> word) append_utf8(out, static_cast<char32_t>(std::stoul(word, nullptr, 16)));
  return out;
}

// Unicode's own conformance file, where installed (Debian's unicode-data):
// for every line, NFC(c1) = NFC(c2) = NFC(c3) = c2 and NFC(c4) = NFC(c5) = c4.
TEST(Nfc, AgreesWithUnicodeConformanceFile) {
  HOSTGEN_SKIP_WITHOUT_POSIX("bzcat through a POSIX shell");
  const char* path = "/usr/share/unicode/NormalizationTest.txt.bz2";
  if (std::FILE* f = std::fopen(path, "rb")) {
    std::fclose(f);
  } else {
    GTEST_SKIP() << path << " is not installed";
  }
  // pclose runs on every way out, failed assertions included. Its exit status is dropped, so a
  // failing bzcat is noticed by the size check below.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> pipe(
      ::popen((std::string("bzcat ") + path).c_str(), "r"), ::pclose);
  ASSERT_TRUE(pipe);
  std::string text;
  char buf[1 << 16];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe.get())) > 0;) text.append(buf, n);
  ASSERT_GT(text.size(), 1'000'000u) << "bzcat gave too little";
  std::istringstream lines(text);
  std::size_t checked = 0, failed = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] == '#' || line[0] == '@') continue;
    std::vector<std::string> cols;
    std::istringstream fields(line);
    // The size test comes first, so reading stops after five columns and the rest of the line is
    // ignored.
    for (std::string field; cols.size() < 5 && std::getline(fields, field, ';');) {
      cols.push_back(utf8_of(field));
    }
    ASSERT_EQ(cols.size(), 5u) << line;
    for (int i : {0, 1, 2}) {
      // `failed` counts every mismatch in both loops, but only the first ten are printed.
      if (to_nfc(cols[i]) != cols[1] && ++failed <= 10)
        ADD_FAILURE() << line << " column " << i + 1;
    }
    for (int i : {3, 4}) {
      if (to_nfc(cols[i]) != cols[3] && ++failed <= 10)
        ADD_FAILURE() << line << " column " << i + 1;
    }
    ++checked;
  }
  EXPECT_GT(checked, 10'000u);
  EXPECT_EQ(failed, 0u);
}

}  // namespace
}  // namespace hostgen::cli::lint
