/*
 * Renders diagnostics as JSON or text and writes them to stderr, counting errors and warnings on
 * the way. The shorthand methods build a Diagnostic and hand it to `report`, the one place that
 * counts and writes. The free functions use a temporary Reporter, so what they give back is an
 * exit status, not a count.
 */
#include "reporter.h"

#include <string>
#include <utility>

#include "output.h"
#include "render.h"

namespace hostgen::cli {

Reporter::Reporter(const Arguments& args)
    : format_(args.format), colour_(use_colour(args.colour, 2)) {}

void Reporter::report(const Diagnostic& d, const Sources& sources) {
  if (d.level == Level::Error) ++errors_;
  if (d.level == Level::Warning) ++warnings_;
  write_stderr(format_ == MessageFormat::Json ? render_json(d, sources)
                                              : render_text(d, sources, colour_));
}

void Reporter::error(std::string_view code, std::string message) {
  Diagnostic d;
  d.code = std::string(code);
  d.message = std::move(message);
  report(d);
}

void Reporter::panicked(std::string_view message) {
  Diagnostic d;
  d.code = "panic";
  d.message = "proc macro panicked";
  d.notes.push_back(help("message: " + std::string(message)));
  report(d);
}

int usage_error(const Arguments& args, std::string message, std::string_view usage) {
  Reporter(args).error("usage", std::move(message));
  // JSON output leaves the usage text out, so that a consumer of JSON does not meet plain prose.
  if (args.format == MessageFormat::Human) {
    write_stderr("\n");
    write_stderr(usage);
  }
  return 2;
}

int print_help(std::string_view text) {
  if (int err = write_all(1, text)) {
    Reporter(Arguments{}).error("io", "writing the help text: " + os_error_text(err));
    return 2;
  }
  return 0;
}

}  // namespace hostgen::cli
