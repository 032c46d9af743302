#include "lint/identifier_uses.h"

#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include "hostgen.h"

namespace hostgen::cli::lint {
namespace {

constexpr std::string_view kBuilderPrefix = "wasm_module_calling_";

using Visit = std::function<void(const IdentifierUse&)>;

void enumeration_uses(const Root& root, const Visit& visit) {
  constexpr MacroId m = MacroId::generate_call_macro_with_all_host_functions;
  for (const Module& module : root.modules) {
    visit({m, "module name", module.name, module.name_at, "", ""});
    for (const Function& f : module.functions) {
      visit({m, "function name", f.name, f.name_at, "", ""});
      for (const Arg& a : f.args) {
        visit({m, "argument name", a.name, a.name_at, "", ""});
        visit({m, "argument type", a.type, a.type_at, "", ""});
      }
      visit({m, "return type", f.return_, f.return_at, "", ""});
    }
  }
}

// The expression macro files every host function under its return type and
// names the variant after the function; how the variant's fields, patterns
// and arms use the arguments depends on the form the name and argument count
// make it (constant, existing-or-sub, subtype or plain host function).
void expr_type_uses(const Root& root, const Visit& visit) {
  constexpr MacroId m = MacroId::generate_synth_wasm_expr_type;
  std::unordered_set<std::string_view> subtype_forms;
  const std::vector<std::string> names = plan::subtype_form_names();
  for (const std::string& n : names) subtype_forms.insert(n);

  for (const Module& module : root.modules) {
    for (const Function& f : module.functions) {
      // Every argument and return type is a catalogue key: its enum.
      visit({m, "return type", f.return_, f.return_at, "Expr", ""});
      for (const Arg& a : f.args) visit({m, "argument type", a.type, a.type_at, "Expr", ""});
      visit({m, "function name", f.name, f.name_at, "", ""});
      if (plan::is_const_expr_fn(f)) {
        visit({m, "argument name", f.args[0].name, f.args[0].name_at, "", ""});
        visit({m, "argument type", f.args[0].type, f.args[0].type_at, "", ""});
        // The constant arm converts with `<return type>::from`.
        visit({m, "return type", f.return_, f.return_at, "", ""});
      } else if (plan::is_existing_or_sub_fn(f)) {
        visit({m, "argument name", f.args[0].name, f.args[0].name_at, "", ""});
        visit({m, "argument name", f.args[1].name, f.args[1].name_at, "", ""});
        visit({m, "argument type", f.args[0].type, f.args[0].type_at, "", ""});
      } else if (subtype_forms.count(f.name) != 0) {
        // The emit arm binds `x`; only the count arm names the first argument.
        if (!f.args.empty()) {
          visit({m, "argument name", f.args[0].name, f.args[0].name_at, "", ""});
        }
      } else {
        for (const Arg& a : f.args) visit({m, "argument name", a.name, a.name_at, "", ""});
      }
    }
  }
}

void dispatch_uses(const Root& root, const Visit& visit) {
  constexpr MacroId m = MacroId::generate_synth_dispatch_host_fn_tests;
  // Module builders: one per function.
  for (const Module& module : root.modules) {
    for (const Function& f : module.functions) {
      visit({m, "function name", f.name, f.name_at, kBuilderPrefix, ""});
    }
  }

  // Wrong-type tests, named as the macro names them.
  for (const plan::WrongTypeTest& test : plan::wrong_type_tests(root)) {
    const Function& f = *test.carrier;
    constexpr std::string_view prefix = "dispatch_with_wrong_arg_type_";
    const std::string_view suffix =
        std::string_view(test.name).substr(prefix.size() + f.name.size());
    visit({m, "function name", f.name, f.name_at, prefix, suffix});
    // The other arguments are named in the blocks, one per wrong type;
    // "Val" has none.
    if (plan::wrong_type_count(test.type).value_or(0) == 0) continue;
    for (std::size_t j = 0; j < f.args.size(); ++j) {
      if (j != test.position) {
        visit({m, "argument type", f.args[j].type, f.args[j].type_at, "", ""});
      }
    }
  }

  // Invalid-handle tests: one per object-typed argument of an in-range
  // function, passing every argument by its type's name.
  for (const Module& module : root.modules) {
    for (const Function& f : module.functions) {
      if (!plan::has_dispatch_tests(f)) continue;
      if (plan::skips_invalid_handle_tests(f)) continue;
      bool any = false;
      for (std::size_t i = 0; i < f.args.size(); ++i) {
        if (!plan::is_object_type(f.args[i].type)) continue;
        any = true;
        const std::string suffix = "_arg_" + std::to_string(i);
        visit({m, "function name", f.name, f.name_at, "invalid_object_handle_", suffix});
      }
      if (!any) continue;
      for (const Arg& a : f.args) visit({m, "argument type", a.type, a.type_at, "", ""});
    }
  }
}

void linear_memory_uses(const Root& root, const Visit& visit) {
  constexpr MacroId m = MacroId::generate_linear_memory_host_fn_tests;
  for (const Module& module : root.modules) {
    for (const Function& f : module.functions) {
      if (!plan::has_preloaded_memory_builder(f.name)) continue;
      visit({m, "function name", f.name, f.name_at, kBuilderPrefix, ""});
    }
  }
}

}  // namespace

std::string IdentifierUse::formed() const {
  std::string out;
  out.reserve(prefix.size() + text.size() + suffix.size());
  out.append(prefix).append(text).append(suffix);
  return out;
}

std::string macro_list(MacroSet macros) {
  std::vector<std::string_view> names;
  for (std::uint32_t id = 0; id < kMacroCount; ++id) {
    if (macros & (MacroSet{1} << id)) names.push_back(macro_name(static_cast<MacroId>(id)));
  }
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += i + 1 == names.size() ? " and " : ", ";
    out += names[i];
  }
  return out;
}

void for_each_identifier_use(const Root& root, const Visit& visit) {
  enumeration_uses(root, visit);
  expr_type_uses(root, visit);
  dispatch_uses(root, visit);
  linear_memory_uses(root, visit);
}

}  // namespace hostgen::cli::lint
