// hostgen: runs the engine's macros outside the compiler.
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "args.h"
#include "commands.h"
#include "output.h"
#include "platform/platform.h"
#include "reporter.h"

namespace {

int run(const std::vector<std::string>& args) {
  using namespace hostgen::cli;
  // The command is args[0], so the list must come without the program's name.
  if (args.empty()) return usage_error(Arguments{}, "no command given", main_usage());
  const std::string& name = args[0];
  if (name == "--help" || name == "-h" || name == "help") return print_help(main_usage());
  if (name == "--version" || name == "-V") return print_help("hostgen " HOSTGEN_VERSION "\n");
  if (const CommandInfo* command = find_command(name)) {
    return run_command(*command, std::vector<std::string>(args.begin() + 1, args.end()));
  }
  // Commands and the known flags were matched above, so this only picks the wording; the test for
  // an empty name keeps name[0] from being read on "".
  if (!name.empty() && name[0] == '-') {
    return usage_error(Arguments{}, "unknown option `" + name + "`", main_usage());
  }
  return usage_error(Arguments{}, "unknown command `" + name + "`", main_usage());
}

}  // namespace

int main(int argc, char** argv) {
  using namespace hostgen::cli;
  // Has to come before anything that could open a descriptor.
  occupy_closed_standard_descriptors();
  try {
    return run(hostgen::platform::command_line_arguments(argc, argv));
  } catch (const std::bad_alloc&) {
    // This handler stands first because bad_alloc is also a std::exception, and it passes a
    // literal so that no message string is built with memory short.
    write_stderr("error: out of memory\n");
  } catch (const std::exception& e) {
    write_stderr(std::string("error: internal error: ") + e.what() + "\n");
  }
  return 101;
}
