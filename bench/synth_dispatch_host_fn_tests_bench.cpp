// Cost of the dispatch-test macro: the bundled example end to end (three
// reads of the file, three generators), each generator alone on it, and the
// whole macro on descriptions of growing size, which must stay linear.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench_support.h"
#include "generators.h"
#include "hostgen.h"
#include "macros.h"
#include "tokens/literal.h"

namespace {

namespace dispatch = hostgen::synth_dispatch_host_fn_tests;

const std::string kExample = std::string(HOSTGEN_SOURCE_DIR) + "/examples/env.json";

hostgen::TokenStream macro_input(const std::string& path) {
  hostgen::TokenStream input;
  input.push(hostgen::Literal::string(path));
  return input;
}

void BM_ExpandExample(benchmark::State& state) {
  const hostgen::TokenStream input = macro_input(kExample);
  for (auto _ : state) {
    auto out =
        hostgen::expand(hostgen::MacroId::generate_synth_dispatch_host_fn_tests, input).output;
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_ExpandExample)->Unit(benchmark::kMillisecond);

// One generator over the example's records, loaded once beforehand.
template <hostgen::Result<void> (*Generator)(const hostgen::GeneratorInput&, hostgen::ItemSink&)>
void BM_GeneratorOnExample(benchmark::State& state) {
  const hostgen::PathLiteral literal{kExample, {}};
  hostgen::LoadedDescription loaded = hostgen::load_env_file(literal);
  if (!loaded.root) {
    state.SkipWithError(loaded.root.error().error.message.c_str());
    return;
  }
  for (auto _ : state) {
    hostgen::bench::TextSink sink;
    auto result = Generator({loaded.root.value(), literal}, sink);
    if (!result) state.SkipWithError(result.error().message.c_str());
    benchmark::DoNotOptimize(sink.written().data());
  }
}
BENCHMARK(BM_GeneratorOnExample<dispatch::generate_wasm_module_calling_host_functions>)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeneratorOnExample<dispatch::generate_hostfn_call_with_wrong_types>)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeneratorOnExample<dispatch::generate_hostfn_call_with_invalid_obj_handles>)
    ->Unit(benchmark::kMillisecond);

// A description of `functions` functions in one module, each taking an
// object, a plain value and a type outside the hierarchy; every tenth takes
// a type of its own, so the number of wrong-type tests grows too (up to the
// hierarchy's size).
std::string synthetic_file(std::size_t functions) {
  static const char* const kTypes[] = {"Bool",    "U32Val",         "Symbol",    "U64Small",
                                       "I256Val", "DurationObject", "MapObject", "Error"};
  const auto path = std::filesystem::temp_directory_path() /
                    ("hostgen-dispatch-bench-" + std::to_string(functions) + ".json");
  std::ofstream out(path);
  out << R"({"modules": [{"name": "m", "export": "m", "functions": [)";
  for (std::size_t i = 0; i < functions; ++i) {
    if (i != 0) out << ",\n";
    out << R"({"export": "_", "name": "f)" << i << R"(", "return": "Void", "args": [)"
        << R"({"name": "a", "type": "VecObject"}, {"name": "b", "type": ")" << kTypes[(i / 10) % 8]
        << R"("}, {"name": "c", "type": "u64"}]})";
  }
  out << "]}]}";
  return path.string();
}

void BM_ExpandSynthetic(benchmark::State& state) {
  const std::string path = synthetic_file(std::size_t(state.range(0)));
  const hostgen::TokenStream input = macro_input(path);
  for (auto _ : state) {
    auto out =
        hostgen::expand(hostgen::MacroId::generate_synth_dispatch_host_fn_tests, input).output;
    benchmark::DoNotOptimize(out);
  }
  std::filesystem::remove(path);
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ExpandSynthetic)
    ->RangeMultiplier(4)
    ->Range(64, 16384)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace
