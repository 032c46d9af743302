// Where a command's diagnostics go: rendered in the chosen format on
// stderr, counted by level.
#pragma once

#include <cstddef>
#include <string_view>

#include "args.h"
#include "diagnostic.h"
#include "sources.h"

namespace hostgen::cli {

class Reporter {
 public:
  explicit Reporter(const Arguments& args);

  // Reports `d`, placed in the texts of `sources` (render.h).
  void report(const Diagnostic& d, const Sources& sources = {});
  // A diagnostic without a position.
  void error(std::string_view code, std::string message);
  // A panic of the engine, worded as the compiler reports a failed macro
  // call: "error: proc macro panicked" and "= help: message: MESSAGE".
  void panicked(std::string_view message);

  std::size_t errors() const { return errors_; }
  std::size_t warnings() const { return warnings_; }
  MessageFormat format() const { return format_; }

 private:
  MessageFormat format_;
  bool colour_;
  std::size_t errors_ = 0;
  std::size_t warnings_ = 0;
};

// A usage error: the message as a diagnostic, then the command's usage
// text. Gives exit status 2.
int usage_error(const Arguments& args, std::string message, std::string_view usage);

// Writes a help text to stdout. Gives 0, or 2 after reporting that the text
// could not be written.
int print_help(std::string_view text);

}  // namespace hostgen::cli
