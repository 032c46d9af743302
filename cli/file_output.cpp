/*
 * Tells whether two paths lead to one file by comparing platform identities, and passes whole-file
 * writes to the platform, giving its error code back as text.
 */
#include "file_output.h"

#include "platform/platform.h"

namespace hostgen::cli {

std::optional<std::string> output_is_input(const std::string& output,
                                           const std::vector<std::string>& inputs) {
  std::optional<platform::FileIdentity> out = platform::file_identity(output);
  // Without this return, an output and an input that both lack an identity would compare equal as
  // empty optionals and be taken for one file.
  if (!out) return std::nullopt;
  for (const std::string& input : inputs) {
    if (platform::file_identity(input) == out) return input;
  }
  return std::nullopt;
}

std::string output_is_input_message(const std::string& output, const std::string& input) {
  return "refusing to write '" + output + "': it is the description '" + input + "' being read";
}

std::optional<std::string> write_whole_file(const std::string& output, std::string_view text) {
  if (platform::ErrorCode err = platform::replace_file(output, text)) {
    return platform::io_error_text(err);
  }
  return std::nullopt;
}

}  // namespace hostgen::cli
