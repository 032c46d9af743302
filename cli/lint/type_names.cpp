#include "lint/type_names.h"

#include <algorithm>
#include <map>
#include <set>

#include "fix/nearest.h"
#include "lint/rules.h"
#include "text_escape.h"
#include "wording.h"

namespace hostgen::cli::lint {

namespace {

// Letters, digits and '_', not starting with a digit: anything else is
// refused as an identifier by its own rule.
bool plausible_type_name(std::string_view text) {
  if (text.empty() || (text[0] >= '0' && text[0] <= '9')) return false;
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}

}  // namespace

std::vector<TypeSuggestion> misspelt_types(const Root& root) {
  std::map<std::string_view, std::size_t> uses;
  for (const Module& m : root.modules) {
    for (const Function& f : m.functions) {
      ++uses[f.return_];
      for (const Arg& a : f.args) ++uses[a.type];
    }
  }
  // The names the generators know: the dispatch tests' hierarchy, the
  // expression type's subtype table and constant forms, Rust's own
  // scalar types (constant types); and any name the description uses twice
  // or more, which is no slip.
  const std::vector<std::string> generators_know = plan::known_value_types();
  std::set<std::string> known(generators_know.begin(), generators_know.end());
  for (std::string_view scalar : {"bool", "char", "str", "u8", "u16", "u32", "u64", "u128", "usize",
                                  "i8", "i16", "i32", "i64", "i128", "isize", "f32", "f64"}) {
    known.insert(std::string(scalar));
  }
  for (const auto& [name, count] : uses) {
    if (count > 1 || plan::has_const_form(name)) known.insert(std::string(name));
  }
  const std::vector<std::string_view> candidates(known.begin(), known.end());
  std::vector<TypeSuggestion> out;
  auto look = [&](const Function& f, const Arg* a, const std::string& text,
                  const SourcePosition& at) {
    if (!plausible_type_name(text) || known.count(text) != 0) return;
    // A short name is one edit from too many others: only its letter case
    // is taken as a slip.
    fix::Nearest n = fix::nearest(text, candidates, text.size() < 4 ? 0 : 1);
    if (n.ties.empty()) return;
    out.push_back(TypeSuggestion{&f, a, text, at, {n.ties.begin(), n.ties.end()}});
  };
  for (const Module& m : root.modules) {
    for (const Function& f : m.functions) {
      for (const Arg& a : f.args) look(f, &a, a.type, a.type_at);
      look(f, nullptr, f.return_, f.return_at);
    }
  }
  return out;
}

void check_type_names(const Input& in, Diagnostics& out) {
  for (const TypeSuggestion& s : misspelt_types(in.root)) {
    std::string message =
        s.arg != nullptr
            ? "unknown type " + quoted(s.text) + " of argument " + quoted(s.arg->name) + " of " +
                  quoted(s.function->name)
            : "unknown return type " + quoted(s.text) + " of " + quoted(s.function->name);
    Diagnostic d = diagnostic_at(in, rule("unknown-type"), std::move(message), s.at);
    if (s.near.size() == 1) {
      // The one name it is near: what was meant.
      std::string replacement;
      append_json_string(replacement, s.near.front());
      d.notes.push_back(suggestion("did you mean " + quoted(s.near.front()) + "?",
                                   value_span(in, s.at), std::move(replacement),
                                   Applicability::MachineApplicable));
    } else {
      std::vector<std::string> names;
      for (const std::string& near : s.near) names.push_back(quoted(near));
      d.notes.push_back(help("did you mean " + listed(names, "or") + "?"));
    }
    out.push_back(std::move(d));
  }
}

}  // namespace hostgen::cli::lint
