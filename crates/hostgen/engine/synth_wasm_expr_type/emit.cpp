// Emission of the expression types: one enum per catalogue type, whose
// variants are its forms, then one `Emit` implementation per type that walks
// such a tree through the invoking package's function emitter.
#include "synth_wasm_expr_type/emit.h"

#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "description.h"
#include "generators.h"
#include "synth_wasm_expr_type/catalogue.h"
#include "tokens/template.h"
#include "tokens/token.h"
#include "tokens/token_cache.h"

namespace hostgen::synth_wasm_expr_type {

namespace {

// How a form is emitted, decided by the first test that holds.
enum class FormKind { Constant, ExistingOrSub, Subtype, HostFunction };

FormKind classify(const Function& form, const std::set<std::string>& subtype_form_names) {
  if (is_const_expr_fn(form)) return FormKind::Constant;
  if (is_existing_or_sub_fn(form)) return FormKind::ExistingOrSub;
  if (subtype_form_names.contains(form.name)) return FormKind::Subtype;
  return FormKind::HostFunction;
}

// The argument names and types of one expansion, and the expression enums,
// each made once: a few of them recur in every enum and arm. (A form's own
// name is made afresh where it is used: there are as many as functions, and
// looking each up costs more than making it.)
class Names {
 public:
  const Ident& get(std::string_view text) { return idents_.get(text); }
  // expr_enum_name(type), for a type of the catalogue.
  const Ident& expr_enum(const std::string& type) {
    auto it = expr_enums_.find(type);
    if (it == expr_enums_.end()) it = expr_enums_.emplace(type, expr_enum_name(type)).first;
    return it->second;
  }

 private:
  IdentCache idents_;
  std::unordered_map<std::string_view, Ident> expr_enums_;  // keys view the catalogue
};

// The variant's field types: the plain type for a constant's value and for
// the existing-or-sub index, a boxed expression of the argument's type
// otherwise. Example: existing_or_sub_expr of Bool gives `u8, Box<ExprBool>`.
void emit_field_types(RustWriter& out, Names& names, const Function& form) {
  const bool constant = is_const_expr_fn(form);
  const bool existing_or_sub = is_existing_or_sub_fn(form);
  emit<R"(#(#field),*)">(
      out, "field"_h = each_index(form.args.size(), [&](RustWriter& field, std::size_t i) {
             const std::string& type = form.args[i].type;
             if (constant || (existing_or_sub && i == 0)) {
               field.push(names.get(type));
             } else {
               emit<R"(Box<#expr_enum>)">(field, "expr_enum"_h = names.expr_enum(type));
             }
           }));
}

void emit_enum(RustWriter& out, Names& names, const std::string& type,
               const std::vector<Function>& forms) {
  emit<R"(
    #[derive(Arbitrary, Clone, Debug)]
    pub enum #expr_enum { #(#variant(#fields)),* }
  )">(out, "expr_enum"_h = names.expr_enum(type),
      "variant"_h =
          each(forms, [](RustWriter& variant, const Function& f) { ident(f.name)(variant); }),
      "fields"_h = each(forms, [&](RustWriter& fields, const Function& f) {
        emit_field_types(fields, names, f);
      }));
}

// Everything one type's arms need, computed once per type.
struct TypeVars {
  const std::string& type;
  Ident expr_enum;
  Literal type_name;  // the type as a string literal
  const std::set<std::string>& subtype_form_names;
  Names& names;
};

// The arm of `Emit::emit` for one form. Its variant's name is made first,
// where the text first uses it.
void emit_arm(RustWriter& out, const TypeVars& t, const Function& form) {
  const auto variant = ident(form.name);
  switch (classify(form, t.subtype_form_names)) {
    case FormKind::Constant: {
      const Ident& value = t.names.get(form.args[0].name);  // before the type
      emit<R"(
        #expr_enum::#variant(#value) => { #type::from(#value.clone()).into() }
      )">(out, "expr_enum"_h = t.expr_enum, "variant"_h = variant, "value"_h = value,
          "type"_h = t.names.get(t.type));
      return;
    }
    case FormKind::ExistingOrSub: {
      const Ident& index = t.names.get(form.args[0].name);  // before the expression's name
      emit<R"(
        #expr_enum::#variant(#index, #expr) => {
          _func_emitter
            .maybe_choose_local(#type_name, *#index)
            .map(|x| x.into())
            .unwrap_or_else(|| #expr.emit(_func_emitter))
        }
      )">(out, "expr_enum"_h = t.expr_enum, "variant"_h = variant, "index"_h = index,
          "expr"_h = t.names.get(form.args[1].name), "type_name"_h = t.type_name);
      return;
    }
    case FormKind::Subtype:
      emit<R"(
        #expr_enum::#variant(x) => x.emit(_func_emitter),
      )">(out, "expr_enum"_h = t.expr_enum, "variant"_h = variant);
      return;
    case FormKind::HostFunction:
      // The arguments' names bind the fields, then rebind to the emitted
      // operands that the call takes.
      emit<R"(
        #expr_enum::#variant(#(#arg),*) => {
          #(let #arg = #arg.emit(_func_emitter);)*
          _func_emitter.#variant(#(#arg),*);
          _func_emitter.alloc_and_store_local(#type_name).into()
        }
      )">(out, "expr_enum"_h = t.expr_enum, "variant"_h = variant,
          "arg"_h = each(form.args, [&](const Arg& a) { return t.names.get(a.name); }),
          "type_name"_h = t.type_name);
      return;
  }
}

// The arm of `Emit::num_locals` for one form.
void count_arm(RustWriter& out, const TypeVars& t, const Function& form) {
  const auto variant = ident(form.name);
  switch (classify(form, t.subtype_form_names)) {
    case FormKind::Constant:
      emit<R"(#expr_enum::#variant(_) => { 0 })">(out, "expr_enum"_h = t.expr_enum,
                                                  "variant"_h = variant);
      return;
    case FormKind::ExistingOrSub: {
      const Ident& index = t.names.get(form.args[0].name);  // before the expression's name
      emit<R"(#expr_enum::#variant(#index, #expr) => { #expr.num_locals() })">(
          out, "expr_enum"_h = t.expr_enum, "variant"_h = variant, "index"_h = index,
          "expr"_h = t.names.get(form.args[1].name));
      return;
    }
    case FormKind::Subtype:
      // Only a host function named like a subtype form can lack the
      // argument; the pattern then lists none and the emitted code fails to
      // compile at the emit arm, which binds one field.
      if (form.args.empty()) {
        emit<R"(#expr_enum::#variant() => { 0 })">(out, "expr_enum"_h = t.expr_enum,
                                                   "variant"_h = variant);
        return;
      }
      emit<R"(#expr_enum::#variant(#sub) => { #sub.num_locals() })">(
          out, "expr_enum"_h = t.expr_enum, "variant"_h = variant,
          "sub"_h = t.names.get(form.args[0].name));
      return;
    case FormKind::HostFunction:
      emit<R"(#expr_enum::#variant(#(#arg),*) => { #(#arg.num_locals() +)* 1 })">(
          out, "expr_enum"_h = t.expr_enum, "variant"_h = variant,
          "arg"_h = each(form.args, [&](const Arg& a) { return t.names.get(a.name); }));
      return;
  }
}

void emit_impl(RustWriter& out, Names& names, const std::string& type,
               const std::vector<Function>& forms,
               const std::set<std::string>& subtype_form_names) {
  const TypeVars t{type, names.expr_enum(type), Literal::string(type), subtype_form_names, names};
  emit<R"(
    impl crate::Emit for #expr_enum {
      fn emit(&self, _func_emitter: &mut crate::FuncEmitter) -> crate::Operand {
        match self { #(#emit_arm)* }
      }
      fn num_locals(&self) -> u32 {
        match self { #(#count_arm)* }
      }
    }
  )">(out, "expr_enum"_h = t.expr_enum,
      "emit_arm"_h =
          each(forms, [&](RustWriter& arm, const Function& form) { emit_arm(arm, t, form); }),
      "count_arm"_h =
          each(forms, [&](RustWriter& arm, const Function& form) { count_arm(arm, t, form); }));
}

}  // namespace

void emit_expr_types(const Catalogue& catalogue, ItemSink& sink) {
  emit<R"(
      use arbitrary::Arbitrary;
      use kelvara_env_common::{StorageType, xdr::ScError, Void, Bool, U32Val, I32Val, Error, Symbol};
    )">(sink.text());
  sink.end_items();
  Names names;
  for (const auto& entry : catalogue.forms) {
    emit_enum(sink.text(), names, entry.first, entry.second);
    sink.end_items();
  }
  for (const auto& entry : catalogue.forms) {
    emit_impl(sink.text(), names, entry.first, entry.second, catalogue.subtype_form_names);
    sink.end_items();
  }
}

Result<void> generate(const GeneratorInput& input, ItemSink& out) {
  // The catalogue takes the function records; they are moved when this is
  // their last reader.
  Catalogue catalogue = input.last_reader != nullptr
                            ? build_catalogue(std::move(*input.last_reader))
                            : build_catalogue(input.root);
  emit_expr_types(catalogue, out);
  return {};
}

}  // namespace hostgen::synth_wasm_expr_type
