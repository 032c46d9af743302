// `hostgen lsp`: the language server on stdin and stdout.
#include "lsp/lsp_command.h"

#include <new>
#include <string>

#include "args.h"
#include "commands.h"
#include "lsp/framing.h"
#include "lsp/server.h"
#include "output.h"
#include "reporter.h"

namespace hostgen::cli::lsp {
int run_lsp(const Arguments& parsed, Reporter&) {
  if (!parsed.positional.empty()) {
    throw UsageError{"unexpected argument `" + parsed.positional[0] + "`"};
  }
  set_manifest_dir(parsed);
  int write_error = 0;
  Server server(
      [&](std::string body) {
        // After a failed write, later bodies are dropped and the loop condition ends the session.
        // The first error number is kept for the message printed below.
        if (write_error == 0) write_error = write_all(1, frame(body));
      },
      HOSTGEN_VERSION);
  FrameReader reader([](char* into, std::size_t capacity) { return read_some(0, into, capacity); });
  while (!server.exited() && write_error == 0) {
    FrameReader::Frame f;
    try {
      f = reader.next();
    } catch (const std::bad_alloc&) {
      server.frame_error("out of memory reading a message");
      continue;
    }
    // Input that ends without an `exit` message leaves the server's exit code unset, so the return
    // at the bottom gives 1.
    if (f.status == FrameReader::Status::End) {
      break;
    }
    if (f.status != FrameReader::Status::Message) {
      server.frame_error(f.error);
      continue;
    }
    try {
      // Parsing the body happens before dispatch's own handlers apply, so running out of memory
      // there surfaces here; the session then goes on with the next frame.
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
