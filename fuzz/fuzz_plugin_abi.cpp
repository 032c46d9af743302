// The plug-in's C entry point over arbitrary bytes: the first byte picks the
// macro (an unknown id included), the rest is the wire-format input.
//
// Invariants: a stream that decodes encodes back to the same bytes; every
// call returns a result buffer that decodes; a panic carries a message and
// is the boundary's "internal error" exactly when the bytes are malformed
// (otherwise an exception other than Panic escaped the engine); an expansion prints and lexes back,
// and decoded it is exactly the expansion the CLI and the tests read (its items' text lexed by the
// engine's lexer, compile errors at their spans).
// Inputs that name a description file are only expanded when the path stays inside the target's own
// directory, so that the fuzzer never reads the machine's files.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error.h"
#include "fuzz_support.h"
#include "hostgen.h"
#include "macros.h"
#include "plugin_abi.h"
#include "tokens/literal.h"

namespace {

using namespace hostgen;

// Every span id of a stream, depth first.
std::vector<std::uint32_t> spans_of(const TokenStream& s) {
  std::vector<std::uint32_t> out;
  std::vector<const TokenStream*> todo{&s};
  while (!todo.empty()) {
    const TokenStream* next = todo.back();
    todo.pop_back();
    for (const TokenTree& t : *next) {
      out.push_back(t.span().id);
      if (t.is_group()) todo.push_back(&t.group().stream());
    }
  }
  return out;
}

// A manifest directory holding one small description, `env.json`, that
// exists only while one input runs, so nothing is left behind. Its second
// function takes an object and is gated, so that the dispatch tests have
// every shape: builders, a wrong-type test, an invalid-handle test, a gate;
// its third gives the linear-memory tests a builder of their own.
class ManifestDir {
 public:
  ManifestDir() : dir_("/tmp/hostgen-fuzz-abi-" + std::to_string(::getpid())) {
    ::mkdir(dir_.c_str(), 0700);
    std::ofstream(dir_ + "/env.json")
        << R"({"modules":[{"name":"m","export":"m","functions":[)"
           R"({"export":"_","name":"f","args":[{"name":"x","type":"U32Val"}],"return":"Val"},)"
           R"({"export":"0","name":"g","args":[{"name":"o","type":"BytesObject"}],"return":"Val",)"
           R"("min_supported_protocol":20},)"
           R"({"export":"1","name":"h_linear_memory","args":[],"return":"Void"}]}]})";
    ::setenv("CARGO_MANIFEST_DIR", dir_.c_str(), 1);
  }
  ~ManifestDir() {
    ::unlink((dir_ + "/env.json").c_str());
    ::rmdir(dir_.c_str());
  }
  ManifestDir(const ManifestDir&) = delete;
  ManifestDir& operator=(const ManifestDir&) = delete;

 private:
  std::string dir_;
};

// True when some literal of the stream is a string that could name a file
// outside the manifest directory (absolute, or climbing out).
bool names_outside_file(const TokenStream& s) {
  for (const TokenTree& t : s) {
    if (t.is_group() && names_outside_file(t.group().stream())) return true;
    if (!t.is_literal()) continue;
    auto v = string_value(t.literal().text());
    if (v && (v->empty() || v->front() == '/' || v->find("..") != std::string::npos)) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::uint32_t macro_id = data[0] % (kMacroCount + 1);
  std::string_view wire_input(reinterpret_cast<const char*>(data + 1), size - 1);

  Result<TokenStream, std::string> decoded = wire::decode_stream(wire_input);
  if (decoded.ok()) {
    std::string again;
    wire::encode_stream(decoded.value(), again);
    fuzz::check(again == wire_input, "decoded stream encodes to other bytes");
    if (macro_id != 0 && names_outside_file(decoded.value())) return 0;
  } else {
    fuzz::check(!decoded.error().empty(), "decoding failure without a message");
  }

  // Only a file-driven macro over a decoded stream may read the directory.
  std::optional<ManifestDir> manifest_dir;
  if (decoded.ok() && macro_id != 0 && macro_id < kMacroCount) manifest_dir.emplace();
  const std::string_view name =
      macro_id < kMacroCount ? macro_name(static_cast<MacroId>(macro_id)) : "generate_unknown";
  std::uint8_t* result = nullptr;
  std::size_t len = hostgen_plugin_expand(name.data(), name.size(), data + 1, size - 1, &result);
  fuzz::check(result != nullptr && len > 0, "no result buffer");
  const std::string text_bytes(reinterpret_cast<const char*>(result), len);
  hostgen_plugin_free(result, len);
  auto outcome = wire::decode_outcome(text_bytes);
  fuzz::check(outcome.has_value(), "result buffer does not decode");
  if (outcome->status == wire::Status::Panic) {
    fuzz::check(!outcome->message.empty(), "panic without a message");
    // Malformed bytes are the boundary's own "internal error"; for a stream
    // that decoded, that text means another exception escaped the engine.
    bool internal = outcome->message.rfind("internal error in the hostgen engine", 0) == 0;
    fuzz::check(!decoded.ok() || !internal, "an exception other than a panic left the engine",
                outcome->message);
    fuzz::check(decoded.ok() || internal, "malformed input not reported as such", outcome->message);
    bool known_macro = macro_id < kMacroCount;
    fuzz::check(!decoded.ok() || known_macro || outcome->message.find("macro") != std::string::npos,
                "unknown macro id reported without saying so", outcome->message);
    return 0;
  }
  fuzz::check(decoded.ok(), "malformed input expanded");
  fuzz::check(macro_id < kMacroCount, "unknown macro id expanded");
  // The expansion as the CLI reads it: the same tokens, spans and files.
  Expansion collected = expand(static_cast<MacroId>(macro_id), decoded.value());
  fuzz::check(collected.output == outcome->output && collected.files_read == outcome->files,
              "the plug-in's expansion differs from the one the CLI reads");
  fuzz::check(spans_of(collected.output) == spans_of(outcome->output),
              "the plug-in's expansion has other spans than the one the CLI reads");
  static fuzz::PrintBackCache printed;
  printed.check(outcome->output);
  std::vector<GeneratorError> errors = find_compile_errors(outcome->output);
  for (const auto& e : errors) fuzz::check(!e.message.empty(), "compile error without a message");
  return 0;
}
