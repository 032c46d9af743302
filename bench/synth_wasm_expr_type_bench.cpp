// Cost of the expression-type macro: the bundled example end to end (read,
// build the catalogue, emit), and catalogue plus emission alone on
// descriptions of growing size, which must stay linear.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_support.h"
#include "description.h"
#include "generators.h"
#include "hostgen.h"
#include "macros.h"
#include "synth_wasm_expr_type/catalogue.h"
#include "synth_wasm_expr_type/emit.h"
#include "tokens/literal.h"

namespace {

namespace expr = hostgen::synth_wasm_expr_type;

const std::string kExample = std::string(HOSTGEN_SOURCE_DIR) + "/examples/env.json";

void BM_GenerateExample(benchmark::State& state) {
  hostgen::TokenStream input;
  input.push(hostgen::Literal::string(kExample));
  for (auto _ : state) {
    auto result = hostgen::expand(hostgen::MacroId::generate_synth_wasm_expr_type, input);
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_GenerateExample)->Unit(benchmark::kMillisecond);

// `functions` functions in one module, three arguments each, returning one
// of 32 value types (the table's and three outside it) in turn, so that
// both the number of forms and the length of each type's list grow.
hostgen::Root synthetic(std::size_t functions) {
  static const char* const kTypes[] = {"Val",           "Bool",
                                       "Void",          "I32Val",
                                       "U32Val",        "Error",
                                       "Symbol",        "SymbolObject",
                                       "U64Val",        "U64Object",
                                       "I64Val",        "I64Object",
                                       "U128Val",       "U128Object",
                                       "I128Val",       "I128Object",
                                       "U256Val",       "U256Object",
                                       "I256Val",       "I256Object",
                                       "TimepointVal",  "TimepointObject",
                                       "DurationVal",   "DurationObject",
                                       "MapObject",     "VecObject",
                                       "BytesObject",   "StringObject",
                                       "AddressObject", "i64",
                                       "u64",           "StorageType"};
  constexpr std::size_t kTypeCount = sizeof(kTypes) / sizeof(kTypes[0]);
  hostgen::Module module{"module", "m", {}};
  for (std::size_t i = 0; i < functions; ++i) {
    hostgen::Function f;
    f.export_ = "e" + std::to_string(i);
    f.name = "function_" + std::to_string(i);
    f.args = {{"a", kTypes[i % kTypeCount]}, {"b", kTypes[(i + 7) % kTypeCount]}, {"c", "U32Val"}};
    f.return_ = kTypes[(i * 5) % kTypeCount];
    f.docs = "Does something useful with a, b and c.";
    module.functions.push_back(std::move(f));
  }
  hostgen::Root root;
  root.modules.push_back(std::move(module));
  return root;
}

void BM_CatalogueAndEmission(benchmark::State& state) {
  const hostgen::Root root = synthetic(std::size_t(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    hostgen::Root copy = root;
    state.ResumeTiming();
    hostgen::bench::TextSink sink;
    expr::emit_expr_types(expr::build_catalogue(std::move(copy)), sink);
    benchmark::DoNotOptimize(sink.written().data());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CatalogueAndEmission)->RangeMultiplier(4)->Range(256, 65536)->Complexity();

}  // namespace
