// The names the expression macro forms from the description (emit.cpp's
// templates): every host function is filed under its return type, whose
// enum is "Expr" + the type, and names a variant after itself; how the
// variant's fields, patterns and arms use the arguments depends on the form
// the name and argument count make it (constant, existing-or-sub, subtype
// or plain host function).
#include <unordered_set>

#include "identifier_uses.h"
#include "synth_wasm_expr_type/catalogue.h"

namespace hostgen::synth_wasm_expr_type {

void identifier_uses(const Root& root, std::vector<IdentUse>& out) {
  constexpr MacroId m = MacroId::generate_synth_wasm_expr_type;
  std::unordered_set<std::string> subtype_forms;
  for (const SubtypeRow& row : subtype_table()) {
    subtype_forms.insert("sub_" + std::string(row.subtype));
  }
  auto use = [&](std::string_view what, const std::string& text, const SourcePosition& at,
                 std::string_view prefix, const Function& f) {
    out.push_back({m, what, &text, &at, prefix, "", &f});
  };
  for (const Module& module : root.modules) {
    for (const Function& f : module.functions) {
      // Every argument and return type is a catalogue key: its enum.
      use("return type", f.return_, f.return_at, "Expr", f);
      for (const Arg& a : f.args) use("argument type", a.type, a.type_at, "Expr", f);
      use("function name", f.name, f.name_at, "", f);
      if (is_const_expr_fn(f)) {
        use("argument name", f.args[0].name, f.args[0].name_at, "", f);
        use("argument type", f.args[0].type, f.args[0].type_at, "", f);
        // The constant arm converts with `<return type>::from`.
        use("return type", f.return_, f.return_at, "", f);
      } else if (is_existing_or_sub_fn(f)) {
        use("argument name", f.args[0].name, f.args[0].name_at, "", f);
        use("argument name", f.args[1].name, f.args[1].name_at, "", f);
        use("argument type", f.args[0].type, f.args[0].type_at, "", f);
      } else if (subtype_forms.count(f.name) != 0) {
        // The emit arm binds `x`; only the count arm names the first argument.
        if (!f.args.empty()) use("argument name", f.args[0].name, f.args[0].name_at, "", f);
      } else {
        for (const Arg& a : f.args) use("argument name", a.name, a.name_at, "", f);
      }
    }
  }
}

}  // namespace hostgen::synth_wasm_expr_type
