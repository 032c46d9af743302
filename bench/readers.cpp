// The description reader against the JSON readers a C++ developer would pick,
// on the same documents in memory:
//   reader/hostgen/N        the engine's pull reader plus record mapping
//                           (all of load_env_file but opening the file)
//   reader/nlohmann_dom/N   nlohmann::json::parse into its DOM
//   reader/nlohmann_sax/N   nlohmann::json::sax_parse with a handler that
//                           keeps nothing (its parser alone)
//   reader/simdjson_dom/N   simdjson's DOM parser, reused across iterations
//                           (its fastest use), on a padded copy made once
//   reader/simdjson_records/N   the same DOM parse, then its tree copied into
//                           the engine's records (object form, unknown
//                           members ignored): what simdjson would cost as
//                           the loader, for reference
// N is the number of functions. The peers only parse; the engine also builds
// every record, so the comparison is in the peers' favour.
//
// Usage: hostgen_bench_readers [benchmark flags] DESCRIPTION.json...
#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "bench_support.h"
#include "description.h"

namespace {

using hostgen::bench::count_functions;
using hostgen::bench::read_file;

// Accepts every event and keeps nothing.
struct NullSax {
  std::size_t events = 0;
  bool null() { return ++events, true; }
  bool boolean(bool) { return ++events, true; }
  bool number_integer(nlohmann::json::number_integer_t) { return ++events, true; }
  bool number_unsigned(nlohmann::json::number_unsigned_t) { return ++events, true; }
  bool number_float(nlohmann::json::number_float_t, const std::string&) { return ++events, true; }
  bool string(std::string&) { return ++events, true; }
  bool binary(nlohmann::json::binary_t&) { return ++events, true; }
  bool start_object(std::size_t) { return ++events, true; }
  bool key(std::string&) { return ++events, true; }
  bool end_object() { return ++events, true; }
  bool start_array(std::size_t) { return ++events, true; }
  bool end_array() { return ++events, true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
    return false;
  }
};

struct Document {
  std::string text;
  std::size_t functions;
};

void set_counters(benchmark::State& state, const Document& doc) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.text.size()));
  state.counters["functions"] = static_cast<double>(doc.functions);
  state.counters["input_bytes"] = static_cast<double>(doc.text.size());
}

void hostgen_reader(benchmark::State& state, const Document* doc) {
  for (auto _ : state) {
    auto parsed = hostgen::parse_description(doc->text);
    if (!parsed.ok()) {
      state.SkipWithError(parsed.error().message().c_str());
      return;
    }
    benchmark::DoNotOptimize(parsed);
  }
  set_counters(state, *doc);
}

void nlohmann_dom(benchmark::State& state, const Document* doc) {
  for (auto _ : state) {
    nlohmann::json j = nlohmann::json::parse(doc->text);
    benchmark::DoNotOptimize(j);
  }
  set_counters(state, *doc);
}

void nlohmann_sax(benchmark::State& state, const Document* doc) {
  for (auto _ : state) {
    NullSax sax;
    if (!nlohmann::json::sax_parse(doc->text, &sax)) {
      state.SkipWithError("nlohmann SAX parse failed");
      return;
    }
    benchmark::DoNotOptimize(sax.events);
  }
  set_counters(state, *doc);
}

void simdjson_dom(benchmark::State& state, const Document* doc) {
  simdjson::padded_string padded(doc->text);
  simdjson::dom::parser parser;
  for (auto _ : state) {
    simdjson::dom::element root;
    if (parser.parse(padded).get(root) != simdjson::SUCCESS) {
      state.SkipWithError("simdjson parse failed");
      return;
    }
    benchmark::DoNotOptimize(root);
  }
  set_counters(state, *doc);
}

// Copies a DOM object's members into a record by key; unknown keys are
// ignored. Gives false on a shape the benchmark's documents never have.
bool to_string(simdjson::dom::element e, std::string& out) {
  std::string_view v;
  if (e.get_string().get(v) != simdjson::SUCCESS) return false;
  out.assign(v);
  return true;
}

bool to_optional_u32(simdjson::dom::element e, std::optional<std::uint32_t>& out) {
  if (e.is_null()) return true;
  std::uint64_t v;
  if (e.get_uint64().get(v) != simdjson::SUCCESS || v > 0xFFFFFFFFu) return false;
  out = static_cast<std::uint32_t>(v);
  return true;
}

bool to_function(simdjson::dom::object o, hostgen::Function& f) {
  for (auto [key, value] : o) {
    bool ok = true;
    if (key == "export") {
      ok = to_string(value, f.export_);
    } else if (key == "name") {
      ok = to_string(value, f.name);
    } else if (key == "return") {
      ok = to_string(value, f.return_);
    } else if (key == "docs") {
      if (!value.is_null()) ok = to_string(value, f.docs.emplace());
    } else if (key == "min_supported_protocol") {
      ok = to_optional_u32(value, f.min_supported_protocol);
    } else if (key == "max_supported_protocol") {
      ok = to_optional_u32(value, f.max_supported_protocol);
    } else if (key == "args") {
      simdjson::dom::array args;
      if (value.get_array().get(args) != simdjson::SUCCESS) return false;
      f.args.reserve(args.size());
      for (simdjson::dom::element a : args) {
        simdjson::dom::object ao;
        if (a.get_object().get(ao) != simdjson::SUCCESS) return false;
        hostgen::Arg& arg = f.args.emplace_back();
        for (auto [k, v] : ao) {
          if (k == "name" && !to_string(v, arg.name)) return false;
          if (k == "type" && !to_string(v, arg.type)) return false;
        }
      }
    }
    if (!ok) return false;
  }
  return true;
}

bool to_root(simdjson::dom::element e, hostgen::Root& root) {
  simdjson::dom::array modules;
  if (e["modules"].get_array().get(modules) != simdjson::SUCCESS) return false;
  root.modules.reserve(modules.size());
  for (simdjson::dom::element m : modules) {
    hostgen::Module& module = root.modules.emplace_back();
    simdjson::dom::object mo;
    if (m.get_object().get(mo) != simdjson::SUCCESS) return false;
    for (auto [key, value] : mo) {
      if (key == "name" && !to_string(value, module.name)) return false;
      if (key == "export" && !to_string(value, module.export_)) return false;
      if (key == "functions") {
        simdjson::dom::array fns;
        if (value.get_array().get(fns) != simdjson::SUCCESS) return false;
        module.functions.reserve(fns.size());
        for (simdjson::dom::element fe : fns) {
          simdjson::dom::object fo;
          if (fe.get_object().get(fo) != simdjson::SUCCESS) return false;
          if (!to_function(fo, module.functions.emplace_back())) return false;
        }
      }
    }
  }
  return true;
}

void simdjson_records(benchmark::State& state, const Document* doc) {
  simdjson::padded_string padded(doc->text);
  simdjson::dom::parser parser;
  for (auto _ : state) {
    simdjson::dom::element root;
    hostgen::Root records;
    if (parser.parse(padded).get(root) != simdjson::SUCCESS || !to_root(root, records)) {
      state.SkipWithError("simdjson parse or mapping failed");
      return;
    }
    benchmark::DoNotOptimize(records);
  }
  set_counters(state, *doc);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> files = hostgen::bench::take_files(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  std::vector<std::unique_ptr<Document>> docs;
  for (const std::string& file : files) {
    std::string text = read_file(file);
    std::size_t functions = count_functions(text);
    docs.push_back(std::make_unique<Document>(Document{std::move(text), functions}));
    const Document* doc = docs.back().get();
    const std::string n = std::to_string(doc->functions);
    for (auto [name, fn] :
         {std::pair{"hostgen", &hostgen_reader}, std::pair{"nlohmann_dom", &nlohmann_dom},
          std::pair{"nlohmann_sax", &nlohmann_sax}, std::pair{"simdjson_dom", &simdjson_dom},
          std::pair{"simdjson_records", &simdjson_records}}) {
      hostgen::bench::repeat_and_keep_fastest(
          benchmark::RegisterBenchmark(("reader/" + std::string(name) + "/" + n).c_str(), fn, doc));
    }
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
