// Texts that the macros turn into identifiers: those the identifier rules
// refuse (the macros panic on them) and those that are keywords (the
// expansion does not compile, or compiles only in some editions).
#include <map>

#include "lint/identifier_uses.h"
#include "lint/keywords.h"
#include "lint/rules.h"
#include "text_escape.h"
#include "tokens/ident.h"

namespace hostgen::cli::lint {
namespace {

// One text of the description and the macros that use it so.
struct Finding {
  std::string_view what;
  const std::string* text;
  SourcePosition at;
  MacroSet macros = 0;
};

void note(std::map<std::size_t, Finding>& findings, const IdentifierUse& use) {
  Finding& f =
      findings.try_emplace(use.at->offset, Finding{use.what, use.text, *use.at}).first->second;
  f.macros |= macro_bit(use.macro);
}

bool several(MacroSet macros) {
  return (macros & (macros - 1)) != 0;
}

}  // namespace

void check_identifiers(const Input& in, Diagnostics& out) {
  std::map<std::size_t, Finding> refused, keywords;
  for_each_identifier_use(in.root, [&](const IdentifierUse& use) {
    if (!use.at->known()) return;  // not a text of the file
    const bool valid = use.whole() ? is_valid_ident(*use.text) : is_valid_ident(use.formed());
    if (!valid) {
      note(refused, use);
    } else if (use.whole() && keyword_of(*use.text)) {
      note(keywords, use);
    }
  });
  for (const auto& [offset, f] : refused) {
    Diagnostic d = diagnostic_at(in, rule("invalid-identifier"),
                                 std::string(f.what) + " " + quoted(*f.text) +
                                     " is not a valid identifier: " + macro_list(f.macros) +
                                     (several(f.macros) ? " panic" : " panics") + " on it",
                                 f.at);
    if (f.text->rfind("r#", 0) == 0) {
      std::string unraw;
      append_json_string(unraw, std::string_view(*f.text).substr(2));
      d.notes.push_back(
          suggestion("names are taken as written and never made raw identifiers; drop the `r#`",
                     value_span(in, f.at), std::move(unraw), Applicability::MaybeIncorrect));
    }
    out.push_back(std::move(d));
  }
  for (const auto& [offset, f] : keywords) {
    const Keyword keyword = *keyword_of(*f.text);
    Diagnostic d = diagnostic_at(in, rule("keyword"),
                                 std::string(f.what) + " " + quoted(*f.text) + " is " +
                                     describe(keyword) + ": " + macro_list(f.macros) +
                                     (several(f.macros) ? " use" : " uses") + " it as a name",
                                 f.at);
    // The edition that matters is the one the compiler reads the macros'
    // names by, whatever the package's.
    const std::string edition = std::to_string(kMacroNamesEdition);
    if (needs_raw_in(*f.text, keyword.since)) {
      d.notes.push_back(cli::note(
          "the macros' names are read as edition " + edition +
          " in every package, so their expansion takes it as a name; text printed by `hostgen "
          "expand` for a package of edition " +
          std::to_string(keyword.since) + " or later needs `--edition " +
          std::to_string(keyword.since) + "`, which writes it `r#" + *f.text + "`"));
    } else if (keyword.since > 2015 && keyword.since <= kMacroNamesEdition &&
               keyword.kind != Keyword::Kind::Weak) {
      d.notes.push_back(cli::note("the macros' names are read as edition " + edition +
                                  " in every package, so this fails in packages of every edition"));
    }
    out.push_back(std::move(d));
  }
}

}  // namespace hostgen::cli::lint
