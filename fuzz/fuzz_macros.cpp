// Every macro expanded over arbitrary bytes as the description file.
//
// The bytes are written to a file for each input (under /dev/shm, else
// $TMPDIR), removed when the input is done, and each macro is called with its absolute path.
// Allowed outcomes: a token stream that prints and lexes back, whose compile errors all carry a
// message; or a Panic with a message (names that are no valid identifiers). A description the
// reader rejects must give the loader's "error parsing file" compile error from every file-driven
// macro. `hostgen check` must agree with what the macros did: an error whenever a file-driven
// macro panicked or emitted a compile error, none otherwise, and every macro that panicked named
// by an invalid-identifier error.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "description.h"
#include "error.h"
#include "fuzz_support.h"
#include "hostgen.h"
#include "lint/identifier_uses.h"
#include "lint/lint.h"
#include "macros.h"

namespace {

using namespace hostgen;

// A path private to this process. The file lives only while one input runs
// (see FileScope), so nothing is left behind, whichever way the fuzzer ends.
const std::string& description_path() {
  static const std::string path = [] {
    std::string dir = "/dev/shm";
    if (::access(dir.c_str(), W_OK) != 0) {
      const char* tmp = std::getenv("TMPDIR");
      dir = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
    }
    return dir + "/hostgen-fuzz-" + std::to_string(::getpid()) + ".json";
  }();
  return path;
}

void write_file(const std::string& path, const std::uint8_t* data, std::size_t size) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) fuzz::fail("cannot create the description file", path);
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(fd, data + done, size - done);
    if (n <= 0) fuzz::fail("cannot write the description file", path);
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
}

// What `hostgen check` reports against what the file-driven macros did.
void check_agrees(const std::string& path, bool any_failed, cli::lint::MacroSet panicked) {
  bool errors = false;
  cli::lint::MacroSet named = 0;
  for (const cli::Diagnostic& d : cli::lint::check_description(path).diagnostics) {
    if (d.level != cli::Level::Error) continue;
    errors = true;
    if (d.code != "invalid-identifier") continue;
    for (std::uint32_t id = 1; id < kMacroCount; ++id) {
      auto macro = static_cast<MacroId>(id);
      if (d.message.find(macro_name(macro)) != std::string::npos) {
        named |= cli::lint::macro_bit(macro);
      }
    }
  }
  fuzz::check(errors == any_failed, errors ? "check reports an error that no macro meets"
                                           : "a macro failed on a description check passes");
  fuzz::check((panicked & ~named) == 0, "a macro panicked that check does not name");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& path = description_path();
  write_file(path, data, size);
  struct FileScope {
    const std::string& path;
    ~FileScope() { ::unlink(path.c_str()); }
  } remove_after{path};
  bool readable =
      parse_description(std::string_view(reinterpret_cast<const char*>(data), size)).ok();

  TokenStream input;
  input.push(Literal::string(path, Span{3}));
  cli::lint::MacroSet panicked = 0;
  bool any_failed = false;
  for (std::uint32_t id = 0; id < kMacroCount; ++id) {
    auto macro = static_cast<MacroId>(id);
    TokenStream out;
    try {
      out = expand(macro, input).output;
    } catch (const Panic& p) {
      fuzz::check(std::strlen(p.what()) > 0, "panic without a message");
      if (macro != MacroId::generate_env_meta_consts) {
        panicked |= cli::lint::macro_bit(macro);
        any_failed = true;
      }
      continue;
    }
    // The fixed families repeat on every input: print each new tree once.
    static fuzz::PrintBackCache printed;
    printed.check(out);
    std::vector<GeneratorError> errors = find_compile_errors(out);
    for (const auto& e : errors) {
      fuzz::check(!e.message.empty(), "compile error without a message", macro_name(macro));
    }
    if (macro == MacroId::generate_env_meta_consts) {
      fuzz::check(!errors.empty(), "metadata macro accepted a path literal");
      continue;
    }
    any_failed = any_failed || !errors.empty();
    // The literal is the whole input: every error about the file is there.
    for (const auto& e : errors) {
      fuzz::check(e.span == Span{3}, "compile error away from the path literal", e.message);
    }
    if (!readable) {
      const std::string prefix = "error parsing file '" + path + "': ";
      bool found = false;
      for (const auto& e : errors) {
        if (e.message.compare(0, prefix.size(), prefix) == 0) {
          found = true;
        }
      }
      fuzz::check(found, "rejected description without the loader's error", macro_name(macro));
    }
  }
  check_agrees(path, any_failed, panicked);
  return 0;
}
