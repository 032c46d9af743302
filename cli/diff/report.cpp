/*
 * Turns the changes found between two descriptions into plain text, JSON, Markdown or diagnostics.
 * The three render functions each build one string and take their totals from the same list of
 * changes. Places arrive as byte offsets and become line and column through the texts that Files
 * points to, falling back to the file name or to zeros when there is no position. Messages arrive
 * as segments, where names are set apart from fixed wording so that each form can quote and escape
 * them in its own way. The diagnostic form handles one change at a time and keeps offsets, leaving
 * lines and columns to whoever renders it.
 */
#include "report.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "markdown_escape.h"
#include "text_escape.h"
#include "wording.h"

namespace hostgen::cli::diff {
namespace {

// The order of the sections in the Markdown report. A severity left out of this array would still
// be counted in the heading, but its changes would not be listed.
constexpr std::array<Severity, 3> kSeverities = {Severity::Breaking, Severity::Warning,
                                                 Severity::Compatible};

std::string_view severity_word(Severity s) {
  switch (s) {
    case Severity::Breaking:
      return "breaking";
    case Severity::Warning:
      return "warning";
    case Severity::Compatible:
      // Leaves the switch for the return below it, so the function has a result on every path
      // while the switch still names each case.
      break;
  }
  return "compatible";
}

std::string_view heading(Severity s) {
  switch (s) {
    case Severity::Breaking:
      return "Breaking";
    case Severity::Warning:
      return "Warnings";
    case Severity::Compatible:
      break;
  }
  return "Compatible";
}

std::size_t count(const std::vector<Change>& changes, Severity s) {
  std::size_t n = 0;
  // The comparison adds 1 for a match and 0 otherwise.
  for (const Change& c : changes) n += c.severity == s;
  return n;
}

// Only the middle figure goes through counted(), because \"breaking\" and \"compatible\" read the
// same for one or many: `1 breaking, 0 warnings, 0 compatible`.
std::string counts(const std::vector<Change>& changes) {
  return std::to_string(count(changes, Severity::Breaking)) + " breaking, " +
         counted(count(changes, Severity::Warning), "warning") + ", " +
         std::to_string(count(changes, Severity::Compatible)) + " compatible";
}

// Gives `old.json:9:9` when the place is known and its text is at hand, else the file name alone.
// The name goes through shown(), since it comes from the command line.
std::string where(const std::string& file, const SourceText* text, Place at) {
  std::string s = shown(file);
  if (at.known() && text != nullptr) {
    const Location l = text->locate(at.offset);
    s += ":" + std::to_string(l.line) + ":" + std::to_string(l.column);
  }
  return s;
}

// Flattens a message for plain output. Names are put in backticks and passed through shown(),
// while the wording between them is copied as it is. JSON and diagnostics use this form too.
std::string text_of(const Message& m) {
  std::string s;
  for (const Segment& seg : m) {
    if (seg.is_name) {
      s += '`';
      s += shown(seg.text);
      s += '`';
    } else {
      s += seg.text;
    }
  }
  return s;
}

// The Markdown counterpart of text_of(): here the wording is escaped as well, because characters
// in it could otherwise act as markup.
std::string markdown_of(const Message& m) {
  std::string s;
  for (const Segment& seg : m) s += seg.is_name ? markdown_code(seg.text) : markdown_text(seg.text);
  return s;
}

void append_place_json(std::string& out, const std::string& file, const SourceText* text,
                       Place at) {
  // Line and column 0 mean no position, so a reader finds the same three keys in every place
  // object.
  Location l{0, 0};
  if (at.known() && text != nullptr) l = text->locate(at.offset);
  out += "{\"file\":";
  append_json_string(out, file);
  out += ",\"line\":" + std::to_string(l.line) + ",\"column\":" + std::to_string(l.column) + "}";
}

// The place's first byte in `file`.
std::optional<Span> span_at(const std::string& file, Place at) {
  if (!at.known()) return std::nullopt;
  return Span{file, at.offset, at.offset + 1};
}

}  // namespace

// Keeps the changes in the order given, unlike the Markdown form, which groups them by severity.
std::string render_text(const std::vector<Change>& changes, const Files& files) {
  std::string out;
  for (const Change& c : changes) {
    out.append(severity_word(c.severity)).append("[").append(c.code).append("]: ");
    out += text_of(c.message) + "\n";
    out += "  old: " + where(files.old_file, files.old_text, c.old_at) + "\n";
    out += "  new: " + where(files.new_file, files.new_text, c.new_at) + "\n";
    for (const Detail& d : c.details) {
      out += "    " + text_of(d.message) + " (" + where(files.old_file, files.old_text, d.old_at) +
             ", " + where(files.new_file, files.new_text, d.new_at) + ")\n";
    }
  }
  // The blank line separates the blocks from the totals; with no changes the output is the totals
  // line alone.
  if (!changes.empty()) out += "\n";
  out += counts(changes) + "\n";
  return out;
}

std::string render_json(const std::vector<Change>& changes, const Files& files) {
  std::string out = "{\"old\":";
  append_json_string(out, files.old_file);
  out += ",\"new\":";
  append_json_string(out, files.new_file);
  out += ",\"breaking\":" + std::to_string(count(changes, Severity::Breaking));
  out += ",\"warnings\":" + std::to_string(count(changes, Severity::Warning));
  out += ",\"compatible\":" + std::to_string(count(changes, Severity::Compatible));
  out += ",\"changes\":[";
  // Walks by index because the comma goes before every element but the first; the details below do
  // the same.
  for (std::size_t k = 0; k < changes.size(); ++k) {
    const Change& c = changes[k];
    if (k > 0) out += ",";
    out += "{\"severity\":";
    append_json_string(out, severity_word(c.severity));
    out += ",\"code\":";
    append_json_string(out, c.code);
    out += ",\"message\":";
    // The message is flattened first and escaped for JSON second, so the backticks around names
    // are part of the string value.
    append_json_string(out, text_of(c.message));
    out += ",\"old\":";
    append_place_json(out, files.old_file, files.old_text, c.old_at);
    out += ",\"new\":";
    append_place_json(out, files.new_file, files.new_text, c.new_at);
    out += ",\"details\":[";
    for (std::size_t d = 0; d < c.details.size(); ++d) {
      if (d > 0) out += ",";
      out += "{\"message\":";
      append_json_string(out, text_of(c.details[d].message));
      out += ",\"old\":";
      append_place_json(out, files.old_file, files.old_text, c.details[d].old_at);
      out += ",\"new\":";
      append_place_json(out, files.new_file, files.new_text, c.details[d].new_at);
      out += "}";
    }
    out += "]}";
  }
  out += "]}\n";
  return out;
}

// Makes one pass over the changes for each severity, so within a section they keep their original
// order.
std::string render_markdown(const std::vector<Change>& changes, const Files& files) {
  std::string out = "### hostgen diff: " + counts(changes) + "\n\n";
  out += markdown_code(files.old_file) + " → " + markdown_code(files.new_file) + "\n";
  if (changes.empty()) out += "\nNo differences a contract or the host could see.\n";
  for (Severity s : kSeverities) {
    // A severity without changes gets no heading.
    if (count(changes, s) == 0) continue;
    out += "\n#### ";
    out.append(heading(s)).append("\n\n");
    for (const Change& c : changes) {
      if (c.severity != s) continue;
      out += "- " + markdown_of(c.message) + " (" + markdown_code(c.code) + "; old " +
             markdown_code(where(files.old_file, files.old_text, c.old_at)) + ", new " +
             markdown_code(where(files.new_file, files.new_text, c.new_at)) + ")\n";
      for (const Detail& d : c.details) {
        // The four spaces nest a detail under the bullet of its change.
        out += "    - " + markdown_of(d.message) + " (" +
               markdown_code(where(files.old_file, files.old_text, d.old_at)) + ", " +
               markdown_code(where(files.new_file, files.new_text, d.new_at)) + ")\n";
      }
    }
  }
  return out;
}

// Spans keep byte offsets and the file names from `files`, so the caller must register its sources
// under those same names.
Diagnostic as_diagnostic(const Change& change, const Files& files) {
  Diagnostic d;
  d.level = change.severity == Severity::Breaking  ? Level::Error
            : change.severity == Severity::Warning ? Level::Warning
                                                   : Level::Note;
  d.code = change.code;
  d.message = text_of(change.message);
  std::optional<Span> now = span_at(files.new_file, change.new_at);
  std::optional<Span> was = span_at(files.old_file, change.old_at);
  // The new place wins as primary because that is the text a user can still edit. A removed item
  // may have just an old place, which then becomes primary and is labelled as such; with neither,
  // the primary label stays at its default.
  if (now) {
    d.primary = Label{std::move(*now), ""};
    if (was) d.secondary.push_back(Label{std::move(*was), "in the old description"});
  } else if (was) {
    d.primary = Label{std::move(*was), "in the old description"};
  }
  for (const Detail& detail : change.details) {
    Note n = note(text_of(detail.message));
    n.at = span_at(files.new_file, detail.new_at);
    // A detail without a new place falls back to the old one, and with neither the note carries no
    // position.
    if (!n.at) n.at = span_at(files.old_file, detail.old_at);
    d.notes.push_back(std::move(n));
  }
  return d;
}

}  // namespace hostgen::cli::diff
