// One diagnostic of the hostgen command (check, expand, diff, doc): what it
// says, the byte ranges of the files it points at, and its typed notes and
// suggestions. Positions are byte ranges only; lines and columns are found
// when the diagnostic is rendered (render.h), from the text it points into
// (sources.h), so that a diagnostic is made without knowing its file's lines.
//
//   Diagnostic d;
//   d.level = Level::Warning;
//   d.code = "unknown-member";
//   d.message = "unknown member \"Name\" in an Arg is ignored";
//   d.primary = Label{Span{"env.json", 57, 63}, ""};
//   d.notes.push_back(suggestion("did you mean \"name\"?", Span{"env.json", 57, 63},
//                                "\"name\"", Applicability::MaybeIncorrect));
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hostgen::cli {

enum class Level { Error, Warning, Note, Help };

// "error", "warning", "note", "help".
std::string_view level_name(Level level);

// The bytes [begin, end) of a file, named as the user named it ("<input>"
// for the macro input of expand). An empty range is a point before `begin`.
struct Span {
  std::string file;
  std::size_t begin = 0;
  std::size_t end = 0;
};

// A span with what to say under it (may be empty).
struct Label {
  Span at;
  std::string text;
};

// How sure a suggested replacement is, as rustc grades its suggestions: a
// tool applies MachineApplicable ones without asking (`hostgen check --fix`),
// offers MaybeIncorrect ones, and leaves HasPlaceholders ones to the user.
enum class Applicability { MachineApplicable, MaybeIncorrect, HasPlaceholders, Unspecified };

// "MachineApplicable", "MaybeIncorrect", "HasPlaceholders", "Unspecified".
std::string_view applicability_name(Applicability a);

// Text to put in place of the bytes of a note's span.
struct Suggestion {
  std::string replacement;
  Applicability applicability = Applicability::MaybeIncorrect;
};

enum class NoteKind { Help, Note };

// A line under the diagnostic: "= help: ..." or "= note: ...". A note may
// point at a span of its own, and a help may suggest a replacement for the
// bytes of its span (a suggestion always has a span).
struct Note {
  NoteKind kind = NoteKind::Note;
  std::string message;
  std::optional<Span> at;
  std::optional<Suggestion> suggestion;
};

Note help(std::string message);
Note note(std::string message);
// A help that suggests replacing the bytes of `at` by `replacement`.
Note suggestion(std::string message, Span at, std::string replacement, Applicability applicability);

struct Diagnostic {
  Level level = Level::Error;
  // Stable short identifier of the diagnostic's class, e.g. "export-name",
  // "unknown-member"; documented in the README, never reworded.
  std::string code;
  std::string message;
  // Where the problem is; absent for a problem of no place in a file (a file
  // that cannot be read, a panic, a failed write).
  std::optional<Label> primary;
  // Other places that explain it, e.g. the first of two duplicates.
  std::vector<Label> secondary;
  std::vector<Note> notes;
};

enum class MessageFormat { Human, Json };
enum class ColorChoice { Auto, Always, Never };

// Whether text written to `fd` gets colours: always/never as asked; for auto,
// when `fd` is a terminal, NO_COLOR is unset or empty and TERM is not "dumb".
bool use_colour(ColorChoice choice, int fd);

}  // namespace hostgen::cli
