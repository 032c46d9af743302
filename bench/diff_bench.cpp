// Cost of `hostgen diff`'s comparison alone (both descriptions in memory) on
// descriptions of growing size: unchanged, with a function inserted in the
// middle of every module (every later export shifts), and with every module
// reversed (almost every function moves). It must stay O(n log n).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "call_macro_with_all_host_functions.h"
#include "description.h"
#include "diff/compare.h"

namespace {

namespace enumeration = hostgen::call_macro_with_all_host_functions;

// Modules of up to 4000 functions, `functions` in all, two arguments each.
hostgen::Root synthetic(std::size_t functions) {
  hostgen::Root root;
  for (std::size_t m = 0; functions > 0; ++m) {
    hostgen::Module module{"module" + std::to_string(m), "m" + std::to_string(m), {}};
    const std::size_t n = std::min<std::size_t>(functions, 4000);
    for (std::size_t i = 0; i < n; ++i) {
      hostgen::Function f;
      f.name = "function_" + std::to_string(m) + "_" + std::to_string(i);
      f.args = {{"a", "U32Val"}, {"b", "VecObject"}};
      f.return_ = "Val";
      f.min_supported_protocol = 20;
      module.functions.push_back(std::move(f));
    }
    functions -= n;
    root.modules.push_back(std::move(module));
  }
  return root;
}

void renumber(hostgen::Root& root) {
  for (hostgen::Module& m : root.modules) {
    for (std::size_t i = 0; i < m.functions.size(); ++i) {
      m.functions[i].export_ = enumeration::expected_export_name(i);
    }
  }
}

enum class Edit { None, InsertInTheMiddle, Reverse };

void run(benchmark::State& state, Edit edit) {
  hostgen::Root old_root = synthetic(std::size_t(state.range(0)));
  renumber(old_root);
  hostgen::Root new_root = synthetic(std::size_t(state.range(0)));
  for (hostgen::Module& m : new_root.modules) {
    if (edit == Edit::InsertInTheMiddle) {
      hostgen::Function f;
      f.name = "inserted";
      f.return_ = "Void";
      m.functions.insert(m.functions.begin() + std::ptrdiff_t(m.functions.size() / 2), f);
    } else if (edit == Edit::Reverse) {
      std::reverse(m.functions.begin(), m.functions.end());
    }
  }
  renumber(new_root);
  for (auto _ : state) {
    auto changes = hostgen::cli::diff::compare(old_root, new_root);
    benchmark::DoNotOptimize(changes);
  }
  state.SetComplexityN(state.range(0));
}

void BM_DiffUnchanged(benchmark::State& state) {
  run(state, Edit::None);
}
void BM_DiffInsertedInTheMiddle(benchmark::State& state) {
  run(state, Edit::InsertInTheMiddle);
}
void BM_DiffReversed(benchmark::State& state) {
  run(state, Edit::Reverse);
}

BENCHMARK(BM_DiffUnchanged)
    ->RangeMultiplier(10)
    ->Range(2000, 200000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(BM_DiffInsertedInTheMiddle)
    ->RangeMultiplier(10)
    ->Range(2000, 200000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(BM_DiffReversed)
    ->RangeMultiplier(10)
    ->Range(2000, 200000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace
