// Files a command writes: never one of the files it reads, never left
// half-written. For every command that takes an output path (`doc -o`, and
// edits in place such as a fix written back to the description).
//
//   if (auto input = output_is_input(output, {resolved_input}))
//     report output_is_input_message(output, *input), exit 2
//   if (auto error = write_whole_file(output, text))
//     report "writing 'OUTPUT': " + *error, exit 2
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hostgen::cli {

// The first of `inputs` that `output` names too: the same file on the same
// device, whatever path leads there (`./x`, `dir/../x`, a symbolic link or a
// hard link to `x`). Nothing when `output` does not exist yet or is none of
// them. `inputs` are paths as opened (relative ones resolved already).
std::optional<std::string> output_is_input(const std::string& output,
                                           const std::vector<std::string>& inputs);

// The message for such an output, as the commands report it (exit 2):
//   refusing to write 'self.json': it is the description 'self.json' being read
std::string output_is_input_message(const std::string& output, const std::string& input);

// Makes `text` the content of the file `output` in one step: written to a
// temporary file beside it and renamed over it only once all of it is on the
// disk, so that a failure (a full disk, a killed process) leaves the previous
// file as it was and no temporary behind. A device or FIFO is written
// directly. Gives nothing, or the system's text of the error:
//   "No space left on device (os error 28)"
std::optional<std::string> write_whole_file(const std::string& output, std::string_view text);

}  // namespace hostgen::cli
