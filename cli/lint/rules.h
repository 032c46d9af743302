// The rule families behind check_description, one file each. Every rule
// reads a loaded description and appends its diagnostics.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "diagnostic.h"
#include "hostgen.h"

namespace hostgen::cli::lint {

// A loaded description as the rules see it.
struct Input {
  const std::string& file;  // as the user named it
  const Root& root;
  const std::vector<SkippedMember>& skipped;  // members the loader ignored
  const LineIndex& lines;                     // of the text loaded, for positions
};

using Diagnostics = std::vector<Diagnostic>;

// A diagnostic at the start of a value of the description.
Diagnostic diagnostic_at(const Input& in, Level level, std::string_view code, std::string message,
                         const SourcePosition& at);

// A text as the messages quote it: Rust's debug form, "sleep-for", "a\0b",
// with invisible and bidirectional-control characters escaped too: "a\u{200b}".
std::string quoted(std::string_view text);

// True for a bidirectional control or an invisible character, e.g. U+202E
// or U+200B (invisible_characters.cpp).
bool is_invisible(char32_t c);

// A position as messages refer to it: "line 3 column 15".
std::string where(const Input& in, const SourcePosition& at);

// Load failure (load_error.cpp): the loader's message, placed where the
// reader failed; code "read" when the file cannot be opened or is no
// regular file, "parse" for everything after.
Diagnostic load_error(const std::string& file, const LoadedDescription& loaded);

// Export names and module sizes as the enumeration macro checks them
// (export_names.cpp).
void check_export_names(const Input& in, Diagnostics& out);

// Texts a macro refuses as identifiers, and keywords (identifiers.cpp).
void check_identifiers(const Input& in, Diagnostics& out);

// Duplicate names, names equal after NFC, generated names that collide
// (name_collisions.cpp).
void check_name_collisions(const Input& in, Diagnostics& out);

// Protocol ranges that no version satisfies (protocol_range.cpp).
void check_protocol_ranges(const Input& in, Diagnostics& out);

// Members the loader skipped, with the known key they resemble
// (unknown_members.cpp).
void check_unknown_members(const Input& in, Diagnostics& out);

// Expansions estimated to be very large (expansion_size.cpp).
void check_expansion_sizes(const Input& in, Diagnostics& out);

// Bidirectional-control and invisible characters in texts
// (invisible_characters.cpp).
void check_invisible_characters(const Input& in, Diagnostics& out);

}  // namespace hostgen::cli::lint
