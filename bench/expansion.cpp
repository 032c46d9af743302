// Each macro's full expansion on descriptions of growing size, next to its
// floor:
//   expand/MACRO/tokens/N   input tokens (the path literal) to output tokens:
//                           every load of the description, every generator
//   expand/MACRO/printed/N  what `hostgen expand` does: the expansion printed
//                           as Rust source while it is made, item by item,
//                           the text handed on to /dev/null
//   expand/MACRO/plugin/N   the plug-in's engine call: the input's wire bytes
//                           to the result buffer, items written as text
//                           where they can be (what the compiler waits for)
//   floor/MACRO/N           reading the description once plus writing as
//                           many bytes as the printed expansion has, into a
//                           fresh buffer and on to /dev/null: what no
//                           implementation can avoid
//   floor_records/MACRO/N   the same, the description also read into its
//                           records (the engine's reader and mapping, which
//                           the reader benchmark holds against the peers):
//                           what no implementation that reads the JSON at
//                           this speed can avoid
// N is the number of functions; generate_env_meta_consts reads no
// description and appears once, with N = 0. Counters: output_tokens (token
// trees at every depth), output_bytes (printed source), input_bytes.
//
// Usage: hostgen_bench_expansion [benchmark flags] DESCRIPTION.json...
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "description.h"
#include "hostgen.h"
#include "macros.h"
#include "plugin_abi.h"
#include "tokens/lexer.h"
#include "tokens/literal.h"
#include "tokens/printer.h"

namespace {

using hostgen::MacroId;
using hostgen::TokenStream;

struct Case {
  MacroId macro;
  std::string path;  // empty for the macro that reads no file
  TokenStream input;
  std::size_t input_bytes = 0;
  std::size_t functions = 0;
  // Filled by the first run that prints the expansion.
  std::size_t output_bytes = 0;
  std::size_t output_tokens = 0;
};

TokenStream expand_checked(benchmark::State& state, const Case& c) {
  try {
    return hostgen::expand(c.macro, c.input).output;
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return {};
  }
}

// Sizes of the output, computed once per case.
void measure_output(benchmark::State& state, Case& c) {
  if (c.output_bytes != 0) return;
  TokenStream out = expand_checked(state, c);
  c.output_tokens = hostgen::bench::count_tokens(out);
  c.output_bytes = hostgen::print_pretty(out).size();
}

void set_counters(benchmark::State& state, const Case& c) {
  state.counters["functions"] = static_cast<double>(c.functions);
  state.counters["input_bytes"] = static_cast<double>(c.input_bytes);
  state.counters["output_bytes"] = static_cast<double>(c.output_bytes);
  state.counters["output_tokens"] = static_cast<double>(c.output_tokens);
}

// Every case is timed warm: one untimed expansion first, so that a case of
// one iteration (the largest) pays for fresh pages no more than a case of
// many does, and sizes compare like with like. The CLI's cold, whole-process
// times are in the memory table of bench/run.sh.
void warm_up(benchmark::State& state, const Case& c) {
  TokenStream out = expand_checked(state, c);
  benchmark::DoNotOptimize(out);
}

void expand_tokens(benchmark::State& state, Case* c) {
  warm_up(state, *c);
  for (auto _ : state) {
    TokenStream out = expand_checked(state, *c);
    benchmark::DoNotOptimize(out);
  }
  measure_output(state, *c);
  set_counters(state, *c);
}

void expand_printed(benchmark::State& state, Case* c) {
  int sink = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  auto call = [&] {
    try {
      hostgen::expand_printed(c->macro, c->input, [&](std::string_view chunk) {
        benchmark::DoNotOptimize(::write(sink, chunk.data(), chunk.size()));
      });
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
    }
  };
  call();
  for (auto _ : state) call();
  ::close(sink);
  measure_output(state, *c);
  set_counters(state, *c);
}

void expand_plugin(benchmark::State& state, Case* c) {
  std::string input;
  hostgen::wire::encode_stream(c->input, input);
  auto call = [&] {
    std::uint8_t* result = nullptr;
    const std::string_view name = hostgen::macro_name(c->macro);
    std::size_t len = hostgen_plugin_expand(name.data(), name.size(),
                                            reinterpret_cast<const std::uint8_t*>(input.data()),
                                            input.size(), &result);
    if (result == nullptr || len == 0 || result[0] != 0) state.SkipWithError("the call failed");
    benchmark::DoNotOptimize(result);
    hostgen_plugin_free(result, len);
  };
  call();
  for (auto _ : state) call();
  measure_output(state, *c);
  set_counters(state, *c);
}

// Reads the whole file as the loader does (one open, one sized read).
std::size_t read_whole(const std::string& path, std::string& out) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  off_t size = ::lseek(fd, 0, SEEK_END);
  ::lseek(fd, 0, SEEK_SET);
  out.resize(static_cast<std::size_t>(size));
  std::size_t got = 0;
  while (got < out.size()) {
    ssize_t n = ::read(fd, out.data() + got, out.size() - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return got;
}

// A floor: each iteration reads the description (and, with `records`,
// reads it into its records), then writes as many bytes as the printed
// expansion has, into a fresh buffer and on to /dev/null.
void floor_of(benchmark::State& state, Case* c, bool records) {
  measure_output(state, *c);
  int sink = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  for (auto _ : state) {
    if (!c->path.empty()) {
      std::string text;
      benchmark::DoNotOptimize(read_whole(c->path, text));
      benchmark::DoNotOptimize(text.data());
      if (records) {
        auto root = hostgen::parse_description(text);
        if (!root) state.SkipWithError("the description does not parse");
        benchmark::DoNotOptimize(root);
      }
    }
    std::unique_ptr<char[]> out(new char[c->output_bytes]);
    std::memset(out.get(), ' ', c->output_bytes);
    benchmark::DoNotOptimize(out.get());
    benchmark::DoNotOptimize(::write(sink, out.get(), c->output_bytes));
  }
  ::close(sink);
  set_counters(state, *c);
}

void floor_cost(benchmark::State& state, Case* c) {
  floor_of(state, c, false);
}
void floor_with_records(benchmark::State& state, Case* c) {
  floor_of(state, c, true);
}

void register_case(Case* c) {
  const std::string macro(hostgen::macro_name(c->macro));
  const std::string n = std::to_string(c->functions);
  for (auto [name, fn] : {std::pair{"expand/" + macro + "/tokens/" + n, &expand_tokens},
                          std::pair{"expand/" + macro + "/printed/" + n, &expand_printed},
                          std::pair{"expand/" + macro + "/plugin/" + n, &expand_plugin},
                          std::pair{"floor/" + macro + "/" + n, &floor_cost}}) {
    hostgen::bench::repeat_and_keep_fastest(benchmark::RegisterBenchmark(name.c_str(), fn, c));
  }
  if (!c->path.empty()) {
    const std::string name = "floor_records/" + macro + "/" + n;
    hostgen::bench::repeat_and_keep_fastest(
        benchmark::RegisterBenchmark(name.c_str(), &floor_with_records, c));
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> files = hostgen::bench::take_files(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;

  std::vector<std::unique_ptr<Case>> cases;
  auto meta = std::make_unique<Case>();
  meta->macro = MacroId::generate_env_meta_consts;
  meta->input = hostgen::lex("ledger_protocol_version: 21, pre_release_version: 0,").value();
  cases.push_back(std::move(meta));
  for (const std::string& file : files) {
    const std::string text = hostgen::bench::read_file(file);
    const std::size_t functions = hostgen::bench::count_functions(text);
    for (std::uint32_t i = 0; i < hostgen::kMacroCount; ++i) {
      const auto id = static_cast<MacroId>(i);
      if (!hostgen::reads_description(id)) continue;
      auto c = std::make_unique<Case>();
      c->macro = id;
      c->path = file;
      c->input.push(hostgen::Literal::string(file));
      c->input_bytes = text.size();
      c->functions = functions;
      cases.push_back(std::move(c));
    }
  }
  for (auto& c : cases) register_case(c.get());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
