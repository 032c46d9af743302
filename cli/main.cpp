// hostgen: runs the engine's macros outside the compiler.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands.h"

namespace {

constexpr const char* kUsage =
    "hostgen: compile-time code generator for a contract host environment\n"
    "\n"
    "Usage:\n"
    "  hostgen expand MACRO [--manifest-dir DIR] [INPUT]\n"
    "      Prints the expansion of MACRO as Rust source. INPUT is the text\n"
    "      between the macro's delimiters (read from stdin when absent).\n"
    "  hostgen check [--manifest-dir DIR] PATH\n"
    "      Loads and validates a host-interface description.\n"
    "  hostgen --help | hostgen COMMAND --help\n"
    "\n"
    "MACRO is one of:\n"
    "  generate_env_meta_consts                     INPUT: ledger_protocol_version: 21, "
    "pre_release_version: 0,\n"
    "  generate_call_macro_with_all_host_functions  INPUT: \"path/to/env.json\"\n"
    "  generate_synth_wasm_expr_type                INPUT: \"path/to/env.json\"\n"
    "  generate_synth_dispatch_host_fn_tests        INPUT: \"path/to/env.json\"\n"
    "  generate_linear_memory_host_fn_tests         INPUT: \"path/to/env.json\"\n"
    "\n"
    "A relative description path is resolved against CARGO_MANIFEST_DIR;\n"
    "--manifest-dir DIR is used in its place.\n"
    "\n"
    "Exit status: 0 success; 1 the expansion holds compile errors (each also\n"
    "reported on stderr) or the description is invalid; 2 usage error or input\n"
    "that does not lex; 101 the macro panicked.\n";

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  std::string command = args[0];
  args.erase(args.begin());
  if (command == "expand") return hostgen::cli::run_expand(args);
  if (command == "check") return hostgen::cli::run_check(args);
  std::fprintf(stderr, "error: unknown command `%s`\n\n%s", command.c_str(), kUsage);
  return 2;
}
