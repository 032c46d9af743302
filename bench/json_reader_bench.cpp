// Throughput of the JSON reader and of the description mapping on top of it.
//
//   json_reader_bench [benchmark flags] [DESCRIPTION.json ...]
//
// Without files it measures a description of 100,000 functions built in
// memory (the layout of tools/gen_description.py); each file given is
// measured as well.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench_support.h"
#include "description.h"
#include "json/reader.h"

namespace {

// A pretty-printed description: `functions` functions in modules of 3000,
// one to four arguments each, some docs and protocol bounds.
std::string synthetic_description(int functions) {
  static const char* const kTypes[] = {"U32Val",        "Val",    "VecObject",   "MapObject",
                                       "BytesObject",   "Symbol", "Bool",        "I64Val",
                                       "AddressObject", "U64Val", "StringObject"};
  const std::string alphabet = "_0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string out = "{\n  \"modules\": [";
  for (int m = 0, done = 0; done < functions; ++m) {
    out += m ? ",\n" : "\n";
    out += "    {\n      \"name\": \"module_" + std::to_string(m) + "\",\n      \"export\": \"" +
           std::string(1, alphabet[static_cast<std::size_t>(11 + m % 52)]) +
           std::to_string(m / 52) + "\",\n      \"functions\": [";
    for (int i = 0; i < 3000 && done < functions; ++i, ++done) {
      std::size_t a = static_cast<std::size_t>(i) / alphabet.size();
      std::size_t b = static_cast<std::size_t>(i) % alphabet.size();
      std::string exp = i < 63 ? std::string(1, alphabet[static_cast<std::size_t>(i)])
                               : std::string{alphabet[a - 1], alphabet[b]};
      out += i ? ",\n" : "\n";
      out += "        {\n          \"export\": \"" + exp + "\",\n          \"name\": \"fn_" +
             std::to_string(done) + "\",\n          \"args\": [\n";
      int args = 1 + done % 4;
      for (int k = 0; k < args; ++k) {
        out += "            {\"name\": \"arg_" + std::to_string(k) + "\", \"type\": \"" +
               kTypes[(done + k) % 11] + "\"}";
        out += k + 1 < args ? ",\n" : "\n";
      }
      out += "          ],\n          \"return\": \"";
      out += kTypes[done % 7];
      out += "\"";
      if (done % 3 == 0) out += ",\n          \"docs\": \"Does what the name says, with care.\"";
      if (done % 5 == 0) out += ",\n          \"min_supported_protocol\": 20";
      out += "\n        }";
    }
    out += "\n      ]\n    }";
  }
  out += "\n  ]\n}\n";
  return out;
}

// The description mapping: records filled, strings copied.
void BM_ParseDescription(benchmark::State& state, const std::string* text) {
  for (auto _ : state) {
    auto o = hostgen::parse_description(*text);
    if (!o.ok()) state.SkipWithError(o.error().message().c_str());
    benchmark::DoNotOptimize(o);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text->size()));
}

// The reader alone: the whole document validated and skipped.
void BM_SkipDocument(benchmark::State& state, const std::string* text) {
  for (auto _ : state) {
    hostgen::json::Reader r(*text);
    r.skip_value();
    r.finish();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text->size()));
}

// One long string without escapes, read into a std::string.
void BM_LongString(benchmark::State& state) {
  std::string text(static_cast<std::size_t>(state.range(0)) + 2, 'x');
  text.front() = text.back() = '"';
  std::string value;
  for (auto _ : state) {
    hostgen::json::Reader r(text);
    r.read_string(value);
    benchmark::DoNotOptimize(value.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_LongString)->Arg(16 << 20);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Texts live until the benchmarks ran.
  static std::vector<std::pair<std::string, std::string>> inputs;
  if (argc > 1) {
    for (int i = 1; i < argc; ++i) inputs.emplace_back(argv[i], hostgen::bench::read_file(argv[i]));
  } else {
    inputs.emplace_back("synthetic/100000", synthetic_description(100000));
  }
  for (const auto& [name, text] : inputs) {
    benchmark::RegisterBenchmark(("BM_ParseDescription/" + name).c_str(), BM_ParseDescription,
                                 &text)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_SkipDocument/" + name).c_str(), BM_SkipDocument, &text)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
