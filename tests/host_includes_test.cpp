// The command is a host of the engine like the plug-in boundary: from the
// engine (the crate's engine/ and host_api/) it includes hostgen.h and, besides, only headers of
// the layers below everything that knows a macro (base/, tokens/, platform/: failure values, tokens
// and text, the operating system). A generator's header, the front end's or the loader's is reached
// through hostgen.h alone, so that a generator's internals can change without the command noticing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The quoted includes of a file.
std::vector<std::string> quoted_includes(const fs::path& file) {
  std::vector<std::string> names;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    const std::string directive = "#include \"";
    if (line.rfind(directive, 0) != 0) continue;
    const std::size_t end = line.find('"', directive.size());
    if (end != std::string::npos)
      names.push_back(line.substr(directive.size(), end - directive.size()));
  }
  return names;
}

bool allowed_engine_header(const std::string& name) {
  if (name == "hostgen.h") return true;
  for (const char* layer : {"base/", "tokens/", "platform/"}) {
    if (name.rfind(layer, 0) == 0) return true;
  }
  return false;
}

TEST(HostIncludes, CommandReachesTheEngineThroughHostgenH) {
  const fs::path source = HOSTGEN_SOURCE_DIR;
  const fs::path cli = source / "cli";
  const fs::path engine = source / "crates/hostgen/engine";
  const fs::path host_api = source / "host_api";
  std::size_t files = 0;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(cli)) {
    const fs::path& file = entry.path();
    if (file.extension() != ".cpp" && file.extension() != ".h") continue;
    ++files;
    for (const std::string& name : quoted_includes(file)) {
      // The command's own headers, beside the file or from cli/.
      if (fs::exists(file.parent_path() / name) || fs::exists(cli / name)) continue;
      EXPECT_TRUE(fs::exists(engine / name) || fs::exists(host_api / name))
          << file << " includes an unknown " << name;
      EXPECT_TRUE(allowed_engine_header(name))
          << file.lexically_relative(source) << " includes the engine's " << name
          << " (include hostgen.h instead)";
    }
  }
  EXPECT_GT(files, 10u);
}

}  // namespace
