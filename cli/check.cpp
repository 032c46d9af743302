// `hostgen check`: loads a host-interface description the way the macros do,
// runs the validations, and prints a one-line summary.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "call_macro_with_all_host_functions.h"
#include "commands.h"
#include "description.h"
#include "error.h"

namespace hostgen::cli {
namespace {

constexpr const char* kCheckUsage =
    "Usage: hostgen check [--manifest-dir DIR] PATH\n"
    "\n"
    "Loads the host-interface description PATH as the macros do and validates it.\n"
    "A relative PATH is resolved against CARGO_MANIFEST_DIR; --manifest-dir DIR\n"
    "stands in for it. On success prints one line:\n"
    "  PATH: N modules, N functions, N value types\n"
    "\n"
    "Exit status: 0 valid; 1 invalid (each problem reported on stderr); 2 usage\n"
    "error; 101 the loader panicked.\n";

// A loaded description, as the validations see it.
struct Description {
  std::string path;  // as given on the command line
  Root root;
};

// A validation appends one line to `problems` per problem it finds.
using Validation = void (*)(const Description& description, std::vector<std::string>& problems);

// The positional export names and their uniqueness, as the enumeration
// macro checks them, but every violation at once, each at its function:
// "PATH:LINE:COLUMN: message".
void check_export_names(const Description& d, std::vector<std::string>& problems) {
  namespace enumeration = call_macro_with_all_host_functions;
  for (const enumeration::ExportNameViolation& v :
       enumeration::check_export_names(d.root, d.path, enumeration::StopAt::Never)) {
    problems.push_back(d.path + ":" + std::to_string(v.function->at.line) + ":" +
                       std::to_string(v.function->at.column) + ": " + v.message);
  }
}

// Every validation, run in this order after a successful load.
const std::vector<Validation>& validations() {
  static const std::vector<Validation> list = {check_export_names};
  return list;
}

std::string counted(std::size_t n, std::string_view noun) {
  std::string text = std::to_string(n) + " " + std::string(noun);
  if (n != 1) text += "s";
  return text;
}

// "PATH: 11 modules, 187 functions, 42 value types": value types are the
// distinct texts among all argument and return types.
std::string summary(const Description& d) {
  std::size_t functions = 0;
  std::unordered_set<std::string_view> types;
  for (const Module& m : d.root.modules) {
    functions += m.functions.size();
    for (const Function& f : m.functions) {
      types.insert(f.return_);
      for (const Arg& a : f.args) types.insert(a.type);
    }
  }
  return d.path + ": " + counted(d.root.modules.size(), "module") + ", " +
         counted(functions, "function") + ", " + counted(types.size(), "value type");
}

int check(const std::string& path) {
  Result<Root> loaded = load_env_file(PathLiteral{path, Span::call_site()}).root;
  if (!loaded) {
    std::fprintf(stderr, "error: %s\n", loaded.error().message.c_str());
    return 1;
  }
  Description d{path, std::move(loaded).value()};
  std::vector<std::string> problems;
  for (Validation v : validations()) v(d, problems);
  if (!problems.empty()) {
    for (const std::string& p : problems) std::fprintf(stderr, "%s\n", p.c_str());
    return 1;
  }
  std::printf("%s\n", summary(d).c_str());
  return 0;
}

}  // namespace

int run_check(const std::vector<std::string>& args) {
  std::optional<std::string> manifest_dir, path;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kCheckUsage, stdout);
      return 0;
    }
    if (a == "--manifest-dir") {
      if (i + 1 >= args.size()) {
        std::fprintf(stderr, "error: --manifest-dir needs a directory\n\n%s", kCheckUsage);
        return 2;
      }
      manifest_dir = args[++i];
    } else if (a.rfind("--manifest-dir=", 0) == 0) {
      manifest_dir = a.substr(std::string_view("--manifest-dir=").size());
    } else if (!path) {
      path = a;
    } else {
      std::fprintf(stderr, "error: unexpected argument `%s`\n\n%s", a.c_str(), kCheckUsage);
      return 2;
    }
  }
  if (!path) {
    std::fputs(kCheckUsage, stderr);
    return 2;
  }
  if (manifest_dir) ::setenv("CARGO_MANIFEST_DIR", manifest_dir->c_str(), 1);
  try {
    return check(*path);
  } catch (const Panic& p) {
    std::fprintf(stderr, "error: proc macro panicked\n  = help: message: %s\n", p.what());
  } catch (const std::bad_alloc&) {
    std::fputs("error: proc macro panicked\n  = help: message: out of memory\n", stderr);
  }
  return 101;
}

}  // namespace hostgen::cli
