// Cost of the enumeration macro: the bundled example end to end (read,
// validate, emit), and validation and emission alone on descriptions of
// growing size, which must stay linear.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_support.h"
#include "call_macro_with_all_host_functions.h"
#include "description.h"
#include "generators.h"
#include "hostgen.h"
#include "macros.h"
#include "tokens/literal.h"
#include "tokens/rust_writer.h"

namespace {

namespace enumeration = hostgen::call_macro_with_all_host_functions;

// Built during static initialization, while the benchmark bodies that use it run later from main,
// so it is ready by then. HOSTGEN_SOURCE_DIR must expand to a string literal.
const std::string kExample = std::string(HOSTGEN_SOURCE_DIR) + "/examples/env.json";

void BM_GenerateExample(benchmark::State& state) {
  hostgen::TokenStream input;
  // The macro's whole input is one string literal holding the path. It is built outside the timed
  // loop, so an iteration pays for the expansion alone.
  input.push(hostgen::Literal::string(kExample));
  for (auto _ : state) {
    auto result =
        hostgen::expand(hostgen::MacroId::generate_call_macro_with_all_host_functions, input);
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_GenerateExample)->Unit(benchmark::kMillisecond);

// `modules` modules of up to 4032 functions, `functions` in all, each with
// two arguments, docs and a lower protocol bound.
hostgen::Root synthetic(std::size_t functions) {
  hostgen::Root root;
  std::size_t m = 0;
  while (functions > 0) {
    hostgen::Module module{"module" + std::to_string(m), "m" + std::to_string(m), {}};
    // With a cap of 4032, 65536 functions give 16 full modules and a 17th of 1024. Since n never
    // exceeds what is left, the subtraction below cannot wrap around.
    std::size_t n = std::min(functions, enumeration::kMaxFunctionsPerModule);
    for (std::size_t i = 0; i < n; ++i) {
      hostgen::Function f;
      // The index restarts at 0 in each module, so export names repeat between modules, while the
      // function names carry m and stay distinct.
      f.export_ = enumeration::expected_export_name(i);
      f.name = "function_" + std::to_string(m) + "_" + std::to_string(i);
      f.args = {{"a", "U32Val"}, {"b", "VecObject"}};
      f.return_ = "Val";
      f.docs = "Does something useful with a and b.";
      f.min_supported_protocol = 20;
      module.functions.push_back(std::move(f));
    }
    functions -= n;
    root.modules.push_back(std::move(module));
    ++m;
  }
  return root;
}

void BM_CheckExportNames(benchmark::State& state) {
  // Built before the loop to keep construction out of the measured time.
  hostgen::Root root = synthetic(std::size_t(state.range(0)));
  for (auto _ : state) {
    auto v = enumeration::check_export_names(root, "env.json", enumeration::StopAt::Never);
    benchmark::DoNotOptimize(v);
  }
  state.SetComplexityN(state.range(0));
}
// Sizes run 256, 1024, 4096, 16384, 65536; from 4096 on there is more than one module.
// Complexity() fits a curve over them, using the N set after each loop.
BENCHMARK(BM_CheckExportNames)->RangeMultiplier(4)->Range(256, 65536)->Complexity();

void BM_EmitEnumerationMacro(benchmark::State& state) {
  hostgen::Root root = synthetic(std::size_t(state.range(0)));
  for (auto _ : state) {
    // A fresh string per iteration keeps output from piling up across iterations, and its growth
    // is part of the measured cost. Declared before the writer, it also outlives it.
    std::string text;
    hostgen::RustWriter out(text);
    enumeration::emit_enumeration_macro(out, root);
    benchmark::DoNotOptimize(text.data());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_EmitEnumerationMacro)->RangeMultiplier(4)->Range(256, 65536)->Complexity();

}  // namespace
