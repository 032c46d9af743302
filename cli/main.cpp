// hostgen: runs the engine's macros outside the compiler.
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "args.h"
#include "commands.h"
#include "lsp/lsp_command.h"
#include "output.h"
#include "reporter.h"

namespace {

constexpr const char* kUsage =
    "hostgen: compile-time code generator for a contract host environment\n"
    "\n"
    "Usage:\n"
    "  hostgen expand [OPTIONS] MACRO [INPUT]\n"
    "      Prints the expansion of MACRO as Rust source. INPUT is the text\n"
    "      between the macro's delimiters (read from stdin when absent).\n"
    "  hostgen check [OPTIONS] [--fix [--dry-run]] PATH...\n"
    "      Loads and validates host-interface descriptions; --fix applies the\n"
    "      certain fixes in place (--dry-run prints them as a unified diff).\n"
    "  hostgen diff [OPTIONS] OLD NEW\n"
    "      Reports what changes for contracts between two descriptions.\n"
    "  hostgen doc [OPTIONS] PATH [-o FILE]\n"
    "      Writes the reference page (HTML or markdown) of a description.\n"
    "  hostgen lsp\n"
    "      Runs a language server for descriptions on stdin and stdout.\n"
    "  hostgen --help | hostgen COMMAND --help\n"
    "  hostgen --version\n"
    "\n"
    "MACRO is one of:\n"
    "  generate_env_meta_consts                     INPUT: ledger_protocol_version: 21, "
    "pre_release_version: 0,\n"
    "  generate_call_macro_with_all_host_functions  INPUT: \"path/to/env.json\"\n"
    "  generate_synth_wasm_expr_type                INPUT: \"path/to/env.json\"\n"
    "  generate_synth_dispatch_host_fn_tests        INPUT: \"path/to/env.json\"\n"
    "  generate_linear_memory_host_fn_tests         INPUT: \"path/to/env.json\"\n"
    "\n"
    "Options of every command:\n"
    "  --manifest-dir DIR        resolve relative description paths against DIR\n"
    "  --message-format FORMAT   human (default) or json: one JSON object a line\n"
    "  --color WHEN              auto (default; off when NO_COLOR is set), always,\n"
    "                            never\n"
    "  --                        ends the options\n"
    "\n"
    "A relative description path is resolved against --manifest-dir DIR when\n"
    "given, else against CARGO_MANIFEST_DIR (as the macros do in cargo), else,\n"
    "outside cargo, against the current directory.\n"
    "\n"
    "Exit status: 0 success; 1 errors found (the expansion holds compile errors,\n"
    "or a description is invalid), each reported on stderr; 2 usage error, input\n"
    "that does not lex, or input or output that fails; 101 the macro panicked or\n"
    "memory ran out.\n";

int run(const std::vector<std::string>& args) {
  using namespace hostgen::cli;
  if (args.empty()) return usage_error(Arguments{}, "no command given", kUsage);
  const std::string& command = args[0];
  if (command == "--help" || command == "-h" || command == "help") return print_help(kUsage);
  if (command == "--version" || command == "-V") {
    return print_help("hostgen " HOSTGEN_VERSION "\n");
  }
  std::vector<std::string> rest(args.begin() + 1, args.end());
  if (command == "expand") return run_expand(rest);
  if (command == "check") return run_check(rest);
  if (command == "diff") return run_diff(rest);
  if (command == "doc") return run_doc(rest);
  if (command == "lsp") return lsp::run_lsp(rest, HOSTGEN_VERSION);
  if (!command.empty() && command[0] == '-') {
    return usage_error(Arguments{}, "unknown option `" + command + "`", kUsage);
  }
  return usage_error(Arguments{}, "unknown command `" + command + "`", kUsage);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace hostgen::cli;
  occupy_closed_standard_descriptors();
  try {
    return run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::bad_alloc&) {
    write_stderr("error: out of memory\n");
  } catch (const std::exception& e) {
    write_stderr(std::string("error: internal error: ") + e.what() + "\n");
  }
  return 101;
}
