// The rules of `hostgen check`, declared once: each row of kRules gives a
// diagnostic's code, level, the stage it runs at, the one-line summary that
// `hostgen check --list-rules` and the README show, and the function that
// finds it. Rows that one pass finds together share their function (for
// example invalid identifiers and keywords) and stand next to each other;
// the linter calls each function once, in table order.
//
// A new rule is its file, a row here and a fixture under tests/data/check/
// with its blessed expected output.
#pragma once

#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostic.h"
#include "hostgen.h"
#include "sources.h"

namespace hostgen::cli::lint {

// A loaded description as the rules see it.
struct Input {
  const std::string& file;  // as the user named it
  const Root& root;
  const std::vector<SkippedMember>& skipped;  // members the loader ignored
  const LineIndex& lines;                     // the text loaded, for spans
  const SourceText& positions;                // of the same text, for lines and columns
};

using Diagnostics = std::vector<Diagnostic>;
using RuleFunction = void (*)(const Input&, Diagnostics&);

// When a rule runs.
enum class Stage {
  Load,       // found by the loader itself: a description that does not load
  Structure,  // on a loaded description, for every command that loads one (check, diff, doc)
  Text,       // check only, whether the description loaded or not
  Names,      // check only, on a loaded description
};

struct Rule {
  std::string_view code;
  Level level;
  Stage stage;
  std::string_view summary;
  RuleFunction run;  // nullptr for the loader's own diagnostics
};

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

// Argument and return types that look misspelt (type_names.cpp).
void check_type_names(const Input& in, Diagnostics& out);

// Functions whose module builders a test macro always calls, missing from
// the description (called_functions.cpp).
void check_called_functions(const Input& in, Diagnostics& out);

// Bidirectional-control and invisible characters in texts
// (invisible_characters.cpp).
void check_invisible_characters(const Input& in, Diagnostics& out);

// Expansions estimated to be very large (expansion_size.cpp).
void check_expansion_sizes(const Input& in, Diagnostics& out);

inline constexpr Rule kRules[] = {
    {"read", Level::Error, Stage::Load,
     "a file that cannot be opened or read, or is no regular file", nullptr},
    {"parse", Level::Error, Stage::Load,
     "a file whose content does not map to the records, at the place where reading stopped",
     nullptr},
    {"export-name", Level::Error, Stage::Structure,
     "a function whose export is not the one its position dictates, or a reused "
     "module-export.function-export pair",
     check_export_names},
    {"module-size", Level::Error, Stage::Structure,
     "a module of more than 4032 functions, at the first one past the limit", check_export_names},
    {"invalid-identifier", Level::Error, Stage::Names,
     "a text that a macro makes an identifier of (with its prefix, e.g. `wasm_module_calling_`) "
     "and that is none; the message names every macro that panics on it",
     check_identifiers},
    {"keyword", Level::Warning, Stage::Names,
     "a name that a macro emits as it is and that is a keyword (strict, reserved or weak; by "
     "edition) or `_`",
     check_identifiers},
    {"duplicate-name", Level::Warning, Stage::Names,
     "two functions of one name (their builders and tests collide), or two arguments of one "
     "name in a function",
     check_name_collisions},
    {"nfc-twin", Level::Warning, Stage::Names,
     "module, function, type or argument names that differ as bytes but are one identifier once "
     "normalised to NFC, as the compiler compares them",
     check_name_collisions},
    {"generated-name", Level::Warning, Stage::Names,
     "a function named like a variant that the expression macro makes itself in the enum of the "
     "function's return type (`sub_Bool` returning `Val`, `existing_or_sub_expr`, `Bool_const` "
     "returning `Bool`)",
     check_name_collisions},
    {"protocol-range", Level::Warning, Stage::Names,
     "`min_supported_protocol` greater than `max_supported_protocol`", check_protocol_ranges},
    {"unknown-member", Level::Warning, Stage::Text,
     "a member that no record has and that the loader skips, with the known key it most likely "
     "misspells",
     check_unknown_members},
    {"unknown-type", Level::Warning, Stage::Names,
     "an argument or return type that no generator knows, written only once, and one edit (or "
     "letter case) from a name that is known or used elsewhere",
     check_type_names},
    {"invisible-character", Level::Warning, Stage::Names,
     "a bidirectional-control or invisible character (U+202E, U+200B, ...) in any text",
     check_invisible_characters},
    {"large-expansion", Level::Warning, Stage::Names,
     "a macro whose expansion is more than 100 MB of Rust text (counted by running its "
     "generators when an estimate comes near), with the function that contributes most",
     check_expansion_sizes},
    {"missing-function", Level::Warning, Stage::Names,
     "a function whose module builder the dispatch or linear-memory test macro always calls "
     "(`wasm_module_calling_recover_key_ecdsa_secp256k1`, ...) and that the description lacks: "
     "that macro's expansion does not compile",
     check_called_functions},
};

// The index of the row of `code`, or the number of rows when none has it.
constexpr std::size_t rule_index(std::string_view code) {
  std::size_t i = 0;
  while (i < std::size(kRules) && kRules[i].code != code) ++i;
  return i;
}

// The row of `code`, or nullptr.
inline const Rule* find_rule(std::string_view code) {
  const std::size_t i = rule_index(code);
  return i < std::size(kRules) ? &kRules[i] : nullptr;
}

// A rule named at compile time: `rule("keyword")`; a code no row has does
// not compile.
struct RuleRef {
  std::size_t index;
  const Rule& operator*() const { return kRules[index]; }
};
consteval RuleRef rule(std::string_view code) {
  const std::size_t i = rule_index(code);
  if (i == std::size(kRules)) throw "no rule has this code";  // not a constant: a compile error
  return RuleRef{i};
}

// A diagnostic of `rule` at the value that starts at `at` (its span is the
// value's first token: a whole string, a number, or an opening bracket), or
// without a place when `at` is unknown.
Diagnostic diagnostic_at(const Input& in, RuleRef rule, std::string message,
                         const SourcePosition& at);

// The span of the JSON token that starts at `at` in the loaded text.
Span value_span(const Input& in, const SourcePosition& at);

// A text as the messages quote it: Rust's debug form, "sleep-for", "a\0b",
// with hidden characters (hidden_characters.h) escaped too: "a\u{200b}".
std::string quoted(std::string_view text);

// A position as messages refer to it: "line 3 column 15" (characters).
std::string where(const Input& in, const SourcePosition& at);

// Load failure (load_error.cpp): the reader's text at the span where it
// stopped in `lines` (the text read), or the loader's message worded for a
// terminal; code "read" or "parse" by the failure's kind.
Diagnostic load_error(const std::string& file, const LoadFailure& failure, const LineIndex& lines);

}  // namespace hostgen::cli::lint
