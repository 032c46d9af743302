// `hostgen expand`: lexes the macro input, runs the macro, prints the result.
#include <algorithm>
#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "args.h"
#include "commands.h"
#include "hostgen.h"
#include "lint/keywords.h"
#include "output.h"
#include "raw_names.h"
#include "reporter.h"
#include "sources.h"

namespace hostgen::cli {
namespace {

// Shown as the file name in diagnostics, since the input comes from an argument or stdin.
constexpr const char* kInput = "<input>";

// A diagnostic at bytes [begin, end) of the macro input; an empty range is
// the character at `begin`.
Diagnostic at_input(std::string code, std::string message, std::string_view input,
                    std::size_t begin, std::size_t end) {
  Diagnostic d;
  d.code = std::move(code);
  d.message = std::move(message);
  begin = std::min(begin, input.size());
  end = std::clamp(end, begin, input.size());
  if (end == begin && end < input.size()) ++end;
  while (end < input.size() && (static_cast<unsigned char>(input[end]) & 0xC0) == 0x80) ++end;
  d.primary = Label{Span{kInput, begin, end}, ""};
  return d;
}

// Where the input token with span `span` ends (the CLI's span ids are byte
// offsets plus one): a literal or identifier is its text, punctuation and a
// delimiter one byte. The call site (span 0) is the input's start, one
// character.
std::size_t token_end(const TokenStream& input, hostgen::Span span) {
  const std::size_t begin = span.id == 0 ? 0 : span.id - 1;
  if (span.id == 0) return begin;
  std::vector<const TokenStream*> todo{&input};
  while (!todo.empty()) {
    const TokenStream* stream = todo.back();
    todo.pop_back();
    for (const TokenTree& t : *stream) {
      if (t.is_group()) {
        if (t.group().span().id == span.id) return begin + 1;
        todo.push_back(&t.group().stream());
      } else if (t.is_ident() && t.ident().span().id == span.id) {
        return begin + t.ident().text().size() + (t.ident().is_raw() ? 2 : 0);
      } else if (t.is_literal() && t.literal().span().id == span.id) {
        return begin + t.literal().text().size();
      } else if (t.is_punct() && t.punct().span().id == span.id) {
        return begin + 1;
      }
    }
  }
  return begin;
}

// Reports and returns the exit status, so that a handler can do both in one return statement.
int out_of_memory(Reporter& reporter, const char* doing) {
  reporter.error("out-of-memory", std::string("out of memory ") + doing);
  return 101;
}

}  // namespace

int run_expand(const Arguments& parsed, Reporter& reporter) {
  if (parsed.has_flag("--list")) {
    if (!parsed.positional.empty()) throw UsageError{"`--list` takes no macro or input"};
    // The engine's macro table is the one list of macros.
    std::string names;
    for (std::uint32_t i = 0; i < kMacroCount; ++i) {
      names += macro_name(static_cast<MacroId>(i));
      names += '\n';
    }
    return print_help(names);
  }
  const std::string edition_text = parsed.value("--edition").value_or("2021");
  if (auto why = invalid_value(edition_text, "--edition", {"2015", "2018", "2021", "2024"})) {
    throw UsageError{*why};
  }
  const int edition = std::stoi(edition_text);
  if (parsed.positional.empty()) throw UsageError{"no macro named"};
  if (parsed.positional.size() > 2) {
    throw UsageError{"unexpected argument `" + parsed.positional[2] + "`"};
  }
  const std::string& macro = parsed.positional[0];
  std::optional<MacroId> id = macro_by_name(macro);
  if (!id) throw UsageError{"unknown macro `" + macro + "`"};

  std::string input;
  if (parsed.positional.size() == 2) {
    input = parsed.positional[1];
  } else {
    try {
      if (int err = read_all(0, input)) {
        reporter.error("io", "reading the macro input: " + os_error_text(err));
        return 2;
      }
    } catch (const std::bad_alloc&) {
      return out_of_memory(reporter, "reading the macro input");
    }
  }
  set_manifest_dir(parsed);

  std::optional<Result<TokenStream, LexError>> lexed;
  try {
    lexed = lex(input, LexOptions{.spans_from_offsets = true});
  } catch (const std::bad_alloc&) {
    return out_of_memory(reporter, "lexing the macro input");
  }
  if (!*lexed) {
    const LexError& error = lexed->error();
    const LineIndex text(input);
    reporter.report(at_input("lex", error.message, input, error.offset, error.offset),
                    Sources(kInput, text));
    return 2;
  }

  // The expansion is printed while it is made, item by item, so that a
  // huge one never sits in memory whole.
  PrintedExpansion expansion;
  Output out(1);
  if (edition <= lint::kMacroNamesEdition) {
    expansion =
        expand_printed(*id, lexed->value(), [&](std::string_view chunk) { out.write(chunk); });
  } else {
    RawNames raw(edition, [&](std::string_view chunk) { out.write(chunk); });
    expansion =
        expand_printed(*id, lexed->value(), [&](std::string_view chunk) { raw.write(chunk); });
    raw.finish();
  }
  out.flush();

  const std::vector<GeneratorError>& errors = expansion.compile_errors;
  if (!errors.empty()) {
    const LineIndex text(input);
    const Sources sources(kInput, text);
    for (const auto& e : errors) {
      const std::size_t begin = e.span.id == 0 ? 0 : e.span.id - 1;
      reporter.report(
          at_input("compile-error", e.message, input, begin, token_end(lexed->value(), e.span)),
          sources);
    }
  }
  return errors.empty() ? 0 : 1;
}

}  // namespace hostgen::cli
