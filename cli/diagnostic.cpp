/*
 * Gives the diagnostic enums their printed names, fills in the shapes of Note so that only a
 * suggestion carries a span and a replacement, and decides from the choice, the environment and
 * the descriptor whether to colour.
 */
#include "diagnostic.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <utility>

namespace hostgen::cli {

std::string_view level_name(Level level) {
  switch (level) {
    case Level::Error:
      return "error";
    case Level::Warning:
      return "warning";
    case Level::Note:
      return "note";
    // The last enumerator leaves the switch instead of returning, so even a value outside the enum
    // gets a name.
    case Level::Help:
      break;
  }
  return "help";
}

std::string_view applicability_name(Applicability a) {
  switch (a) {
    case Applicability::MachineApplicable:
      return "MachineApplicable";
    case Applicability::MaybeIncorrect:
      return "MaybeIncorrect";
    case Applicability::HasPlaceholders:
      return "HasPlaceholders";
    case Applicability::Unspecified:
      break;
  }
  return "Unspecified";
}

Note help(std::string message) {
  return Note{NoteKind::Help, std::move(message), std::nullopt, std::nullopt};
}

Note note(std::string message) {
  return Note{NoteKind::Note, std::move(message), std::nullopt, std::nullopt};
}

Note suggestion(std::string message, Span at, std::string replacement,
                Applicability applicability) {
  return Note{NoteKind::Help, std::move(message), std::move(at),
              Suggestion{std::move(replacement), applicability}};
}

bool use_colour(ColorChoice choice, int fd) {
  // An explicit choice is settled before the environment is read, so Always colours even a pipe.
  if (choice != ColorChoice::Auto) return choice == ColorChoice::Always;
  const char* no_colour = std::getenv("NO_COLOR");
  if (no_colour != nullptr && *no_colour != '\0') return false;
  const char* term = std::getenv("TERM");
  if (term != nullptr && std::strcmp(term, "dumb") == 0) return false;
  // isatty gives 0 on errors too, so a bad descriptor means no colours.
  return ::isatty(fd) == 1;
}

}  // namespace hostgen::cli
