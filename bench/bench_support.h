// Helpers shared by the comparison benchmarks that bench/run.sh runs.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "description.h"
#include "item_sink.h"
#include "tokens/token.h"

namespace hostgen::bench {

// The whole content of a file; exits when it cannot be read, since a
// benchmark over a missing description would measure nothing.
inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    std::exit(2);
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Functions in a description, counted by the engine's own loader.
inline std::size_t count_functions(const std::string& json) {
  auto parsed = parse_description(json);
  if (!parsed.ok()) {
    std::fprintf(stderr, "not a description: %s\n", parsed.error().message().c_str());
    std::exit(2);
  }
  std::size_t n = 0;
  for (const Module& m : parsed.value().modules) n += m.functions.size();
  return n;
}

// Token trees at every depth (a group counts once, plus what it holds).
inline std::size_t count_tokens(const TokenStream& s) {
  std::size_t n = 0;
  std::vector<const TokenStream*> todo{&s};
  while (!todo.empty()) {
    const TokenStream* t = todo.back();
    todo.pop_back();
    n += t->size();
    for (const TokenTree& tree : *t) {
      if (tree.is_group()) todo.push_back(&tree.group().stream());
    }
  }
  return n;
}

// Keeps everything the generators write, as text, in `text`.
namespace detail {
struct HeldText {
  std::string text;
};
}  // namespace detail
class TextSink final : private detail::HeldText, public ItemSink {
 public:
  TextSink() : ItemSink(HeldText::text) {}
  const std::string& written() const { return HeldText::text; }

 protected:
  void take_items() override {}
  void take_error(const GeneratorError&) override { errors = true; }

 public:
  bool errors = false;
};

// Splits the command line into benchmark flags (left in argv for
// benchmark::Initialize) and description files (returned).
inline std::vector<std::string> take_files(int& argc, char** argv) {
  std::vector<std::string> files;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a.rfind("--", 0) == 0) {
      argv[kept++] = argv[i];
    } else {
      files.push_back(a);
    }
  }
  argc = kept;
  return files;
}

// Every benchmark runs three times and reports, besides the usual
// aggregates, the fastest of the three: on a shared machine other work only
// ever adds time, so the minimum is the steadiest estimate.
inline void repeat_and_keep_fastest(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Repetitions(3)
      ->ReportAggregatesOnly(true)
      ->ComputeStatistics("min", [](const std::vector<double>& v) {
        return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
      });
}

}  // namespace hostgen::bench
