// The linter's estimate of each macro's expansion against the printed size
// of the real expansion.
#include "lint/expansion_size.h"

#include <gtest/gtest.h>

#include <string>

#include "description.h"
#include "macros.h"
#include "test_support.h"
#include "tokens/printer.h"

namespace hostgen::cli::lint {
namespace {

using testing_support::load_root;
using testing_support::TempDir;

std::size_t printed_size(MacroId id, const std::string& path) {
  TokenStream input;
  input.push(Literal::string(path));
  std::size_t bytes = 0;
  print_pretty(expand(id, input).output, [&](std::string_view chunk) { bytes += chunk.size(); });
  return bytes;
}

std::string function_json(const std::string& name, const std::string& export_name,
                          const std::vector<std::string>& types) {
  std::string args;
  for (std::size_t i = 0; i < types.size(); ++i) {
    args += std::string(i ? ", " : "") + "{\"name\": \"a" + std::to_string(i) + "\", \"type\": \"" +
            types[i] + "\"}";
  }
  return "{\"export\": \"" + export_name + "\", \"name\": \"" + name + "\", \"args\": [" + args +
         "], \"return\": \"Val\"}";
}

// Within a tenth, for descriptions whose size comes from different parts:
// the bundled example (many small functions), wide functions of object
// arguments (the quadratic invalid-handle tests), and a carrier of many
// value arguments (the wrong-type tests' blocks).
TEST(ExpansionSize, EstimatesAreWithinATenthOfThePrintedExpansion) {
  TempDir dir;
  std::vector<std::string> objects(300, "BytesObject"), values(400, "U32Val");
  std::vector<std::string> mixed;
  for (int i = 0; i < 200; ++i)
    mixed.push_back(i % 3 == 0 ? "VecObject" : i % 3 ? "I64Val" : "u64");
  const std::string wide = dir.write(
      "wide.json", "{\"modules\": [{\"name\": \"m\", \"export\": \"m\", \"functions\": [" +
                       function_json("wide", "_", objects) + ", " +
                       function_json("mixed", "0", mixed) + ", " +
                       function_json("copy_to_linear_memory_x", "1", {"U32Val"}) + "]}]}");
  const std::string carrier = dir.write(
      "carrier.json", "{\"modules\": [{\"name\": \"m\", \"export\": \"m\", \"functions\": [" +
                          function_json("carrier", "_", values) + "]}]}");
  for (const std::string& path :
       {std::string(HOSTGEN_SOURCE_DIR) + "/examples/env.json", wide, carrier}) {
    Result<Root> root = load_root(PathLiteral{path, Span::call_site()});
    ASSERT_TRUE(root) << root.error().message;
    for (const ExpansionEstimate& e : estimate_expansions(root.value())) {
      const double real = static_cast<double>(printed_size(e.macro, path));
      EXPECT_NEAR(e.bytes / real, 1.0, 0.1) << macro_name(e.macro) << " on " << path
                                            << ": estimated " << e.bytes << ", printed " << real;
    }
  }
}

}  // namespace
}  // namespace hostgen::cli::lint
