// `hostgen lsp`: the language server on stdin and stdout.
#include "lsp/lsp_command.h"

#include <new>
#include <string>
#include <vector>

#include "args.h"
#include "lsp/framing.h"
#include "lsp/server.h"
#include "lsp/stdio.h"
#include "output.h"
#include "reporter.h"

namespace hostgen::cli::lsp {
namespace {

constexpr const char* kLspUsage =
    "Usage: hostgen lsp [OPTIONS]\n"
    "\n"
    "Runs a language server for host-interface descriptions on stdin and\n"
    "stdout (JSON-RPC 2.0 with LSP's Content-Length framing), for editors that\n"
    "start a server by command. For each open description it publishes check's\n"
    "diagnostics, offers check --fix's fixes as code actions (one per\n"
    "diagnostic, and fix all), shows hovers for functions and type names, and\n"
    "completes type and member names. A JSON document counts as a description\n"
    "when its \"$schema\" names host-interface.schema.json, or when its path\n"
    "matches one of the glob patterns of the initialization option\n"
    "\"descriptions\" (e.g. [\"env.json\", \"**/interface/*.json\"]).\n"
    "\n"
    "Options:\n"
    "  --manifest-dir DIR        resolve relative paths against DIR\n"
    "  --                        ends the options\n"
    "\n"
    "Exit status: 0 after shutdown and exit; 1 when the input ended or exit\n"
    "came without shutdown; 2 usage error or output that fails.\n";

}  // namespace

int run_lsp(const std::vector<std::string>& args, std::string version) {
  Arguments parsed = parse_arguments(args);
  if (parsed.error) return usage_error(parsed, *parsed.error, kLspUsage);
  if (parsed.help) return print_help(kLspUsage);
  if (!parsed.positional.empty()) {
    return usage_error(parsed, "unexpected argument `" + parsed.positional[0] + "`", kLspUsage);
  }
  set_manifest_dir(parsed);
  use_binary_stdio();
  int write_error = 0;
  Server server(
      [&](std::string body) {
        if (write_error == 0) write_error = write_all(1, frame(body));
      },
      std::move(version));
  FrameReader reader([](char* into, std::size_t capacity) { return read_some(0, into, capacity); });
  while (!server.exited() && write_error == 0) {
    FrameReader::Frame f;
    try {
      f = reader.next();
    } catch (const std::bad_alloc&) {
      server.frame_error("out of memory reading a message");
      continue;
    }
    if (f.status == FrameReader::Status::End) {
      break;
    }
    if (f.status != FrameReader::Status::Message) {
      server.frame_error(f.error);
      continue;
    }
    try {
      server.handle(f.body);
    } catch (const std::bad_alloc&) {
      server.frame_error("out of memory handling a message");
    }
  }
  if (write_error != 0) {
    write_stderr("hostgen lsp: writing to the client: " + os_error_text(write_error) + "\n");
    return 2;
  }
  return server.exit_code();
}

}  // namespace hostgen::cli::lsp
