// Expansion item by item: generators hand finished items to a sink while
// they run, expand_printed prints and drops each, and the text is the same
// as printing the whole expansion at once.
#if !defined(_WIN32)
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "hostgen.h"
#include "test_support.h"

extern char** environ;

namespace hostgen {
namespace {

using testing_support::TempDir;

constexpr MacroId kAllMacros[] = {
    MacroId::generate_env_meta_consts,
    MacroId::generate_call_macro_with_all_host_functions,
    MacroId::generate_synth_wasm_expr_type,
    MacroId::generate_synth_dispatch_host_fn_tests,
    MacroId::generate_linear_memory_host_fn_tests,
};

// The input of a macro: the metadata form, or the path as a literal.
TokenStream input_for(MacroId id, const std::string& path) {
  if (id == MacroId::generate_env_meta_consts) {
    return testing_support::lex_ok("ledger_protocol_version: 21, pre_release_version: 3,");
  }
  return testing_support::path_literal_input(path, Span{4});
}

// One function taking `n` objects: n invalid-handle tests of n arguments.
std::string many_objects_json(std::size_t n) {
  std::string args;
  for (std::size_t i = 0; i < n; ++i) {
    if (i) args += ",";
    args += R"({"name": "a)" + std::to_string(i) + R"(", "type": "VecObject"})";
  }
  return R"({"modules": [{"name": "m", "export": "m", "functions": [{"export": "_", "name": "f",
      "args": [)" +
         args + R"(], "return": "Void"}]}]})";
}

std::size_t trees_in(const TokenStream& s) {
  std::size_t n = s.size();
  for (const TokenTree& t : s) {
    if (t.is_group()) n += trees_in(t.group().stream());
  }
  return n;
}

TEST(ExpandPrinted, SameTextAndErrorsAsPrintingTheWholeExpansion) {
  TempDir dir;
  const std::string example = std::string(HOSTGEN_SOURCE_DIR) + "/examples/env.json";
  const std::string misnamed = dir.write("misnamed.json", R"({"modules": [{"name": "m",
      "export": "m", "functions": [{"export": "x", "name": "f", "args": [], "return": "Void"}]}]})");
  const std::string missing = (dir.path() / "missing.json").string();
  const std::string quadratic = dir.write("many.json", many_objects_json(40));
  for (const std::string& path : {example, misnamed, missing, quadratic}) {
    for (MacroId id : kAllMacros) {
      SCOPED_TRACE(std::string(macro_name(id)) + " " + path);
      const TokenStream input = input_for(id, path);
      Expansion whole = expand(id, input);
      std::string text;
      PrintedExpansion printed =
          expand_printed(id, input, [&](std::string_view chunk) { text.append(chunk); });
      EXPECT_EQ(text, print_pretty(whole.output));
      EXPECT_EQ(printed.compile_errors, find_compile_errors(whole.output));
      EXPECT_EQ(printed.files_read, whole.files_read);
    }
  }
}

// A sink that notes the size of everything it is handed and drops it.
class MeasuringSink final : public LexingSink {
 public:
  std::size_t takes = 0;
  std::size_t total_trees = 0;
  std::vector<std::size_t> trees_per_take;
  std::vector<std::string> first_fn_names;  // the name after each take's first `fn`

 protected:
  void take(TokenStream&& finished) override {
    ++takes;
    std::size_t trees = trees_in(finished);
    total_trees += trees;
    trees_per_take.push_back(trees);
    for (std::size_t i = 0; i + 1 < finished.size(); ++i) {
      if (finished[i].is_ident() && finished[i].ident().text() == "fn") {
        first_fn_names.push_back(finished[i + 1].ident().text());
        break;
      }
    }
  }
};

// The invalid-handle tests of one function with n object arguments are n²
// tokens in all; the sink receives them one test at a time, each while the
// generator is still running, so no host needs to hold more than one.
TEST(ExpandPrinted, QuadraticOutputArrivesOneTestAtATime) {
  TempDir dir;
  constexpr std::size_t n = 120;
  const std::string path = dir.write("many.json", many_objects_json(n));
  MeasuringSink sink;
  (void)expand_into(MacroId::generate_synth_dispatch_host_fn_tests,
                    input_for(MacroId::generate_synth_dispatch_host_fn_tests, path), sink);
  // The builder, the wrong-type test, n invalid-handle tests, then the two
  // fixed special cases (one take).
  ASSERT_EQ(sink.takes, 1 + 1 + n + 1);
  EXPECT_EQ(sink.first_fn_names[0], "wasm_module_calling_f");
  EXPECT_EQ(sink.first_fn_names[2], "invalid_object_handle_f_arg_0");
  EXPECT_EQ(sink.first_fn_names[1 + n], "invalid_object_handle_f_arg_119");
  // Each invalid-handle take is one n-argument test: about 1/n of them all.
  std::size_t invalid_handle_trees = 0, largest = 0;
  for (std::size_t i = 2; i < 2 + n; ++i) {
    invalid_handle_trees += sink.trees_per_take[i];
    largest = std::max(largest, sink.trees_per_take[i]);
  }
  EXPECT_LT(largest * (n / 2), invalid_handle_trees)
      << "largest " << largest << " of " << invalid_handle_trees;
}

// Runs the CLI with stdout into `out_path` and gives its exit status and
// peak resident memory in KiB (its own, from wait4).
struct ChildRun {
  int status = -1;
  long peak_kib = 0;
};
ChildRun run_cli(const std::vector<std::string>& args, const std::string& out_path) {
  std::vector<std::string> argv_text = {HOSTGEN_CLI_PATH};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  pid_t pid = 0;
  ChildRun run;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    struct rusage usage {};
    if (::wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status)) {
      run.status = WEXITSTATUS(status);
      run.peak_kib = usage.ru_maxrss;
    }
  }
  posix_spawn_file_actions_destroy(&actions);
  return run;
}

#if defined(__SANITIZE_ADDRESS__)
#define HOSTGEN_TEST_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HOSTGEN_TEST_UNDER_ASAN 1
#endif
#endif

// `hostgen expand` holds one item at a time: on a description whose
// expansion is 40 MB of source (about 200 MB as a token tree), its peak
// memory stays below half the size of the text it prints.
TEST(ExpandPrinted, CliMemoryStaysBelowItsOutput) {
#ifdef HOSTGEN_TEST_UNDER_ASAN
  GTEST_SKIP() << "AddressSanitizer's shadow memory and quarantine swamp the measure";
#endif
  TempDir dir;
  const std::string path = dir.write("many.json", many_objects_json(1000));
  const std::string out = (dir.path() / "out.rs").string();
  ChildRun run =
      run_cli({"expand", "generate_synth_dispatch_host_fn_tests", "\"" + path + "\""}, out);
  ASSERT_EQ(run.status, 0);
  const auto printed = static_cast<long>(std::filesystem::file_size(out));
  ASSERT_GT(printed, 30L << 20);
  EXPECT_LT(run.peak_kib * 1024, printed / 2)
      << "peak " << run.peak_kib << " KiB for " << printed << " bytes of output";
}

}  // namespace
}  // namespace hostgen

#else

#include "test_support.h"

TEST(ExpandPrinted, NeedsPosix) {
  HOSTGEN_SKIP_WITHOUT_POSIX("posix_spawn and pipes");
}

#endif
