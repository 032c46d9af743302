// Names that the compiler would find defined twice: duplicate function and
// argument names, names that differ as bytes but agree after NFC (the form
// in which the compiler compares identifiers), variants of the expression
// macro that a host function shares with a form the macro makes itself.
// (The dispatch macro's test names stay distinct for distinct function
// names: it renames a test whose name another function's test took. Its
// builders and the linear-memory macro's share names by design: the two
// macros are expanded in separate modules.)
#include <map>
#include <set>
#include <string>
#include <unordered_map>

#include "hidden_characters.h"
#include "hostgen.h"
#include "lint/nfc.h"
#include "lint/rules.h"
#include "tokens/ident.h"
#include "tokens/utf8.h"

namespace hostgen::cli::lint {
namespace {

struct Seen {
  const std::string* text;
  const SourcePosition* at;
};

// "U+0065 U+0301"
std::string code_points(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    std::int32_t c = decode_utf8(text, i);
    if (c < 0) {
      ++i;
      continue;
    }
    if (!out.empty()) out += ' ';
    out += code_point_name(static_cast<char32_t>(c));
  }
  return out;
}

// Texts in one namespace: the first of each exact text and of each NFC form.
class Namespace {
 public:
  Namespace(const Input& in, std::string_view what, Diagnostics& out, bool report_duplicates)
      : in_(in), what_(what), out_(out), report_duplicates_(report_duplicates) {}

  // `function` names the function an argument belongs to, for the message.
  void add(const std::string& text, const SourcePosition& at,
           const std::string* function = nullptr) {
    if (!at.known() || !is_valid_ident(text)) return;  // not from the file, or refused already
    const auto context = [&] {
      return function == nullptr ? std::string() : " in function " + quoted(*function);
    };
    auto [exact, fresh] = exact_.try_emplace(text, Seen{&text, &at});
    if (!fresh) {
      if (report_duplicates_) {
        Diagnostic d = diagnostic_at(in_, rule("duplicate-name"),
                                     "duplicate " + std::string(what_) + " " + quoted(text) +
                                         context() + ", first at " + where(in_, *exact->second.at),
                                     at);
        d.secondary.push_back(Label{value_span(in_, *exact->second.at), "first here"});
        out_.push_back(std::move(d));
      }
      return;
    }
    auto [twin, first_form] = nfc_.try_emplace(to_nfc(text), Seen{&text, &at});
    if (first_form) return;
    Diagnostic d = diagnostic_at(
        in_, rule("nfc-twin"),
        std::string(what_) + " " + quoted(text) + context() + " and " + quoted(*twin->second.text) +
            " at " + where(in_, *twin->second.at) + " are one identifier after NFC normalization",
        at);
    d.secondary.push_back(Label{value_span(in_, *twin->second.at), "the same identifier"});
    d.notes.push_back(note(code_points(text) + " here, " + code_points(*twin->second.text) +
                           " there; the compiler compares identifiers in NFC"));
    out_.push_back(std::move(d));
  }

 private:
  const Input& in_;
  std::string_view what_;
  Diagnostics& out_;
  bool report_duplicates_;
  std::unordered_map<std::string_view, Seen> exact_;  // texts of the loaded description
  std::unordered_map<std::string, Seen> nfc_;
};

void check_description_names(const Input& in, Diagnostics& out) {
  // Module names are only NFC-checked: equal module names are the
  // enumeration's callback's business.
  Namespace modules(in, "module name", out, false);
  Namespace functions(in, "function name", out, true);
  Namespace types(in, "type", out, false);
  for (const Module& m : in.root.modules) {
    modules.add(m.name, m.name_at);
    for (const Function& f : m.functions) {
      functions.add(f.name, f.name_at);
      types.add(f.return_, f.return_at);
      Namespace args(in, "argument name", out, true);
      for (const Arg& a : f.args) {
        args.add(a.name, a.name_at, &f.name);
        types.add(a.type, a.type_at);
      }
    }
  }
}

// Variants that the expression macro makes itself in the enum of a type:
// the subtype forms of the table, existing_or_sub_expr, the constant form.
void check_expression_variants(const Input& in, Diagnostics& out) {
  std::map<std::string, std::set<std::string>> made;  // type -> NFC variant names
  for (const Module& m : in.root.modules) {
    for (const Function& f : m.functions) {
      if (made.count(f.return_) != 0) continue;
      std::set<std::string>& names = made[f.return_];
      for (std::string& name : plan::own_variant_names(f.return_)) names.insert(std::move(name));
    }
  }
  for (const Module& m : in.root.modules) {
    for (const Function& f : m.functions) {
      if (!f.name_at.known() || !is_valid_ident(f.name)) continue;
      if (made[f.return_].count(to_nfc(f.name)) == 0) continue;
      out.push_back(diagnostic_at(in, rule("generated-name"),
                                  "function name " + quoted(f.name) +
                                      " makes generate_synth_wasm_expr_type emit variant `" +
                                      f.name + "` of `Expr" + f.return_ +
                                      "`, which it also makes itself",
                                  f.name_at));
    }
  }
}

}  // namespace

void check_name_collisions(const Input& in, Diagnostics& out) {
  check_description_names(in, out);
  check_expression_variants(in, out);
}

}  // namespace hostgen::cli::lint
