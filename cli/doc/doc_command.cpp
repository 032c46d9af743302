// `hostgen doc`: writes the reference page of a description.
#include <optional>
#include <string>
#include <vector>

#include "args.h"
#include "commands.h"
#include "file_output.h"
#include "hostgen.h"
#include "output.h"
#include "page.h"
#include "reporter.h"

namespace hostgen::cli {

int run_doc(const Arguments& parsed, Reporter& reporter) {
  const std::string format = parsed.value("--format").value_or("html");
  if (auto why = invalid_value(format, "--format", {"html", "markdown"})) throw UsageError{*why};
  if (parsed.positional.size() != 1) throw UsageError{"doc takes one description PATH"};
  const std::optional<std::string> output = parsed.value("--output");
  set_manifest_dir(parsed);
  const std::string& path = parsed.positional[0];
  if (output) {
    // The description as the loader opens it (relative to the manifest
    // directory) against the output as given (relative to here).
    if (auto input = output_is_input(*output, {abs_from_rel_to_manifest(path)})) {
      reporter.error("output-is-input", output_is_input_message(*output, path));
      return 2;
    }
  }
  std::optional<Root> root = load_checked(path, reporter);
  if (!root) return 1;
  const std::string page =
      format == "markdown" ? doc::render_markdown(*root, path) : doc::render_html(*root, path);
  if (!output) {
    if (int err = write_all(1, page)) throw WriteFailed{err};
  } else if (std::optional<std::string> error = write_whole_file(*output, page)) {
    reporter.error("io", "writing '" + *output + "': " + *error);
    return 2;
  }
  return 0;
}

}  // namespace hostgen::cli
