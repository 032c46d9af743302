// Helpers shared by the engine's tests.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "error.h"
#include "tokens/lexer.h"
#include "tokens/printer.h"
#include "tokens/token.h"

namespace hostgen::testing_support {

// A fresh directory under the system temp dir, removed at scope exit.
class TempDir {
 public:
  TempDir() {
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("hostgen-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Writes `content` to a file in this directory and gives its absolute path.
  std::string write(std::string_view name, std::string_view content) const {
    auto p = path_ / std::string(name);
    std::ofstream(p, std::ios::binary).write(content.data(), std::streamsize(content.size()));
    return p.string();
  }

 private:
  std::filesystem::path path_;
};

// A path literal for an absolute path, with a recognisable span.
inline PathLiteral literal_for(const std::string& path, Span span = Span{7}) {
  return PathLiteral{path, span};
}

// Lexes test text, failing the test on a lex error.
inline TokenStream lex_ok(std::string_view text) {
  auto r = lex(text);
  if (!r.tokens) {
    ADD_FAILURE() << "test text does not lex: " << r.error.message << " at " << r.error.offset;
    return {};
  }
  return std::move(*r.tokens);
}

// Token equality with the expected Rust text (spacing free), printing both
// sides on mismatch.
inline ::testing::AssertionResult tokens_match(const TokenStream& actual,
                                               std::string_view expected_text) {
  TokenStream expected = lex_ok(expected_text);
  if (actual == expected) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "\nexpected: " << print_compact(expected)
                                       << "\n  actual: " << print_compact(actual);
}

}  // namespace hostgen::testing_support
