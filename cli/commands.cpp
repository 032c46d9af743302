/*
 * Holds the table of subcommands and derives from it the lookup by name, the help texts and the
 * way a command is run. find_command gives a row, and run_command parses the arguments against
 * that row's options, answers errors and help itself, then calls the row's function with a
 * Reporter. Whatever that function throws as one of the handled types becomes a message and an
 * exit status there, so commands can throw instead of each ending the process in its own way. The
 * help is built from the same rows as the parsing, so an option added to a row is both accepted
 * and listed.
 */
#include "commands.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <new>
#include <vector>

#include "lsp/lsp_command.h"
#include "output.h"
#include "reporter.h"

namespace hostgen::cli {
namespace {

// An empty second field makes an option a flag, so `--list` takes no value while `--edition`
// requires one. The parser does not compare the value with the editions named in the help; that is
// left to the command.
constexpr OptionInfo kExpandOptions[] = {
    {"--edition", "EDITION",
     "2015, 2018, 2021 (default) or 2024: the edition of the package the text is to compile in. "
     "The compiler reads the names the macros emit as edition 2021 in every package; names a "
     "later edition refuses (`gen` in 2024) are printed as raw identifiers (`r#gen`) so that the "
     "text compiles there as the macros do"},
    {"--list", "", "prints the name of every macro, one a line, and nothing else"},
};

// run_check looks these flags up by the same spelling through has_flag, which just gives false for
// a name it does not find. A flag renamed here must be renamed there too. The parser accepts
// `--dry-run` alone; it is run_check that refuses it without `--fix`.
constexpr OptionInfo kCheckOptions[] = {
    {"--deny-warnings", "", "warnings make the exit status 1"},
    {"--list-rules", "", "print the rules (code, level, what each reports) and check nothing"},
    {"--fix", "",
     "apply the certain fixes in place: renumber exports by position, correct a misspelt member "
     "or type name that has one clear match; only the bytes of the values fixed change. What it "
     "fixed goes to stderr, with what is left"},
    {"--dry-run", "", "with --fix: print the fixes as a unified diff on stdout and write nothing"},
};

// `--against` changes how many paths are expected, which the parser does not know: it only
// collects the positional arguments, and their number is for the command to judge.
constexpr OptionInfo kDiffOptions[] = {
    {"--against", "REV", "compare PATH with PATH at git revision REV"},
    {"--format", "FORMAT",
     "the report: text (default), json (one object), markdown (for a pull-request comment) or "
     "diagnostics (each change as a diagnostic, in rustc's JSON shape with --message-format "
     "json)"},
};

// A value given with `-o` is stored under `--output`, so the command has to ask for it by that
// name.
constexpr OptionInfo kDocOptions[] = {
    {"--output", "FILE", "write to FILE (default: stdout)", "-o"},
    {"--format", "FORMAT", "html (default) or markdown"},
};

// The rows are filled by position, so their fields must keep the order of CommandInfo, and the row
// order is the order in the main help. A newline in the synopsis separates alternative forms. The
// summary is wrapped when printed and must hold no line breaks, whereas the texts before and after
// the options are printed as they stand and carry their own. An empty option list, as for `lsp`,
// leaves just the common options. The phrase before the function completes "writing ...: " when
// output fails.
constexpr CommandInfo kCommandTable[] = {
    {"expand", "[OPTIONS] MACRO [INPUT]\n--list",
     "Prints the expansion of MACRO as Rust source. INPUT is the text between the macro's "
     "delimiters (read from stdin when absent).",
     "Prints the expansion of MACRO as Rust source on stdout. INPUT is the text\n"
     "between the macro's delimiters, lexed as Rust tokens; it is read from stdin\n"
     "when absent.\n",
     kExpandOptions,
     "Every compile error the expansion holds is also reported on stderr:\n"
     "  error: MESSAGE\n"
     "   --> <input>:LINE:COLUMN\n"
     "\n"
     "Exit status: 0 no compile error; 1 one or more compile errors; 2 usage\n"
     "error, input that does not lex, or input or output that fails (stdin\n"
     "unreadable, stdout not taking the expansion); 101 the macro panicked or\n"
     "memory ran out. The expansion is written item by item as it is made, so\n"
     "with status 101 or 2 the output is incomplete and must be discarded.\n",
     "the expansion", run_expand},
    {"check", "[OPTIONS] PATH...",
     "Loads and validates host-interface descriptions; --fix applies the certain fixes in place "
     "(--dry-run prints them as a unified diff).",
     "Loads each host-interface description PATH as the macros do and validates\n"
     "it, reporting every problem on stderr. For each valid one prints a line:\n"
     "  PATH: N modules, N functions, N value types\n",
     kCheckOptions,
     "Exit status: 0 every description is valid; 1 errors were found (or, with\n"
     "--deny-warnings, warnings); 2 usage error or output that fails; 101 the\n"
     "loader panicked or memory ran out.\n",
     "the summary", run_check},
    {"diff", "[OPTIONS] OLD NEW\n[OPTIONS] --against REV PATH",
     "Reports what changes for contracts between two descriptions.",
     "Compares two host-interface descriptions as contracts see them: a host\n"
     "function is imported by its module export and its positional function\n"
     "export. Reports breaking changes (a function gone or moved to another\n"
     "export, its arguments or return type changed, its protocol range narrowed,\n"
     "a module's export changed), warnings (a new function without\n"
     "min_supported_protocol) and compatible changes (functions appended,\n"
     "renames with the same signature, docs), each with its place in both files.\n"
     "A run of insertions, removals or moves in a module is one change that\n"
     "lists the functions whose exports it shifted. Problems of the descriptions\n"
     "are reported as `hostgen check` reports them.\n"
     "\n"
     "With --against, OLD is PATH as it was at the git revision REV (what\n"
     "`git show REV:PATH` prints, git run directly, no shell) and NEW is PATH.\n",
     kDiffOptions,
     "Exit status: 0 compatible (warnings allowed); 1 something is breaking;\n"
     "2 usage error, a description that cannot be read or is invalid, or output\n"
     "that fails; 101 the loader panicked or memory ran out.\n",
     "the report", run_diff},
    {"doc", "[OPTIONS] PATH [-o FILE]",
     "Writes the reference page (HTML or markdown) of a description.",
     "Writes the reference of the host-interface description PATH: every module\n"
     "and function with its export pair, name, arguments and types, return type,\n"
     "protocol range and docs, an index by module and the value types in use.\n"
     "HTML (the default) is one self-contained page with a search box; it loads\n"
     "nothing from anywhere. Problems of the description are reported as\n"
     "`hostgen check` reports them.\n",
     kDocOptions,
     "FILE is replaced whole once the reference is written (a failure leaves it\n"
     "as it was); it may not be the description itself.\n"
     "\n"
     "Exit status: 0 written; 1 the description cannot be read or is invalid;\n"
     "2 usage error, FILE is the description, or output that fails; 101 the\n"
     "loader panicked or memory ran out.\n",
     "'<stdout>'", run_doc},
    {"lsp",
     "[OPTIONS]",
     "Runs a language server for descriptions on stdin and stdout.",
     "Runs a language server for host-interface descriptions on stdin and\n"
     "stdout (JSON-RPC 2.0 with LSP's Content-Length framing), for editors that\n"
     "start a server by command. For each open description it publishes check's\n"
     "diagnostics, offers check --fix's fixes as code actions (one per\n"
     "diagnostic, and fix all), shows hovers for functions and type names, and\n"
     "completes type and member names. A JSON document counts as a description\n"
     "when its \"$schema\" names host-interface.schema.json, or when its path\n"
     "matches one of the glob patterns of the initialization option\n"
     "\"descriptions\" or of the setting hostgen.descriptions (e.g.\n"
     "[\"env.json\", \"**/interface/*.json\"]).\n",
     {},
     "Exit status: 0 after shutdown and exit; 1 when the input ended or exit\n"
     "came without shutdown; 2 usage error or output that fails.\n",
     "the messages",
     lsp::run_lsp},
};

// "MACRO is one of:" and a line per macro of the engine's table, with the
// input it takes.
std::string macro_lines() {
  std::string out = "MACRO is one of:\n";
  std::size_t width = 0;
  // Ids are made by casting 0 to kMacroCount - 1, which relies on the MacroId values being
  // contiguous from 0.
  for (std::uint32_t id = 0; id < kMacroCount; ++id) {
    width = std::max(width, macro_name(static_cast<MacroId>(id)).size());
  }
  for (std::uint32_t id = 0; id < kMacroCount; ++id) {
    const MacroId macro = static_cast<MacroId>(id);
    const std::string_view name = macro_name(macro);
    // `width` is the longest name, found in the first pass, so the unsigned subtraction cannot
    // wrap and the longest name is still followed by two spaces.
    out += "  " + std::string(name) + std::string(width - name.size() + 2, ' ') + "INPUT: ";
    out += macro == MacroId::generate_env_meta_consts
               ? "ledger_protocol_version: 21, pre_release_version: 0,"
               : "\"path/to/env.json\"";
    out += "\n";
  }
  return out;
}

}  // namespace

// The declaration in the header is extern, which gives this const object external linkage; without
// it a namespace-scope const would be local to this translation unit.
const std::span<const CommandInfo> kCommands = kCommandTable;

const CommandInfo* find_command(std::string_view name) {
  // The match is exact, with no prefixes or abbreviations. The pointer given refers into the
  // static table, so it stays valid for the whole run and the caller does not own it.
  const auto c = std::find_if(kCommands.begin(), kCommands.end(),
                              [&](const CommandInfo& command) { return command.name == name; });
  return c == kCommands.end() ? nullptr : &*c;
}

namespace {

// The forms of a command's synopsis, one a line.
std::vector<std::string_view> forms(const CommandInfo& command) {
  std::vector<std::string_view> out;
  std::string_view rest = command.synopsis;
  // Each newline ends one form, and what remains after the last is pushed below the loop, so
  // "[OPTIONS] MACRO [INPUT]\n--list" gives two forms and a synopsis without a newline gives one.
  // The views point into the synopsis and copy nothing.
  for (std::size_t nl; (nl = rest.find('\n')) != std::string_view::npos;
       rest.remove_prefix(nl + 1)) {
    out.push_back(rest.substr(0, nl));
  }
  out.push_back(rest);
  return out;
}

}  // namespace

std::string usage(const CommandInfo& command) {
  std::string out;
  for (std::string_view form : forms(command)) {
    // `out` is empty only for the first form. Later ones start with seven spaces, the width of
    // "Usage: ", so that the commands line up.
    out += (out.empty() ? "Usage: hostgen " : "       hostgen ") + std::string(command.name) + " " +
           std::string(form) + "\n";
  }
  out += "\n" + std::string(command.about) + "\n";
  if (command.name == "expand") out += macro_lines() + "\n";
  out += "Options:\n" + option_lines(command.options) + option_lines(kCommonOptions);
  if (!command.after.empty()) out += "\n" + std::string(command.after);
  return out;
}

std::string main_usage() {
  std::string out =
      "hostgen: compile-time code generator for a contract host environment\n"
      "\n"
      "Usage:\n";
  for (const CommandInfo& c : kCommands) {
    for (std::string_view form : forms(c)) {
      out += "  hostgen " + std::string(c.name) + " " + std::string(form) + "\n";
    }
    out += "      ";
    // The starting column 6 has to agree with the six spaces just added, since append_wrapped
    // trusts the number and does not measure `out`.
    append_wrapped(out, c.summary, 6, 6, 78);
    out += "\n";
  }
  // The literal parts are not wrapped by code, so their line breaks are set by hand; the macro and
  // option lists between them follow their tables.
  out +=
      "  hostgen --help | hostgen COMMAND --help\n"
      "  hostgen --version\n"
      "\n" +
      macro_lines() +
      "\n"
      "Options of every command:\n" +
      option_lines(kCommonOptions) +
      "\n"
      "A relative description path is resolved against --manifest-dir DIR when\n"
      "given, else against CARGO_MANIFEST_DIR (as the macros do in cargo), else,\n"
      "outside cargo, against the current directory.\n"
      "\n"
      "Exit status: 0 success; 1 errors found (the expansion holds compile errors,\n"
      "or a description is invalid), each reported on stderr; 2 usage error, input\n"
      "that does not lex, or input or output that fails; 101 the macro panicked or\n"
      "memory ran out.\n";
  return out;
}

int run_command(const CommandInfo& command, const std::vector<std::string>& args) {
  const Arguments parsed = parse_arguments(args, command.options);
  // Errors go before help: `hostgen check --help --bogus` reports the unknown option and does not
  // print the help as asked.
  if (parsed.error) return usage_error(parsed, *parsed.error, usage(command));
  if (parsed.help) return print_help(usage(command));
  // Made outside the try block so that the handlers can still report through it. Errors found
  // earlier, in parsing, do not pass through it.
  Reporter reporter(parsed);
  try {
    // On a normal return the command's own result is the exit status, unchanged.
    return command.run(parsed, reporter);
  } catch (const UsageError& e) {
    return usage_error(parsed, e.message, usage(command));
  } catch (const WriteFailed& w) {
    // The row's phrase names what was being written: for `check` the message starts "writing the
    // summary: ". Status 2 keeps a failed write apart from errors found in a description, which
    // give 1.
    reporter.error("io", "writing " + std::string(command.writes) + ": " + os_error_text(w.err));
    return 2;
  } catch (const Panic& p) {
    reporter.panicked(p.what());
  } catch (const std::bad_alloc&) {
    // std::bad_alloc derives from std::exception, so this handler has to stand before the general
    // one, which would otherwise report it as an internal error.
    reporter.error("out-of-memory", "out of memory in hostgen " + std::string(command.name));
  } catch (const std::exception& e) {
    reporter.error("internal", std::string("internal error: ") + e.what());
  }
  // Reached only from the last three handlers, which report and fall through; the other paths have
  // returned by now.
  return 101;
}

}  // namespace hostgen::cli
