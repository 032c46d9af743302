// Emission of the expression types: one enum per catalogue type, whose
// variants are its forms, then one `Emit` implementation per type that walks
// such a tree through the invoking package's function emitter.
#include "synth_wasm_expr_type/emit.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "description.h"
#include "generators.h"
#include "synth_wasm_expr_type/catalogue.h"
#include "tokens/template.h"
#include "tokens/token.h"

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

Ident arg_name(const Arg& arg) {
  return Ident::make(arg.name);
}

// The variant's field types: the plain type for a constant's value and for
// the existing-or-sub index, a boxed expression of the argument's type
// otherwise. Example: existing_or_sub_expr of Bool gives `u8, Box<ExprBool>`.
TokenStream field_types(const Function& form) {
  const bool constant = is_const_expr_fn(form);
  const bool existing_or_sub = is_existing_or_sub_fn(form);
  return quote<R"(#(#field),*)">(
      "field"_h = each_index(form.args.size(), [&](std::size_t i) {
        const std::string& type = form.args[i].type;
        if (constant || (existing_or_sub && i == 0)) return Fill(Ident::make(type));
        return Fill(quote<R"(Box<#expr_enum>)">("expr_enum"_h = expr_enum_name(type)));
      }));
}

void emit_enum(TokenStream& out, const std::string& type, const std::vector<Function>& forms) {
  emit<R"(
    #[derive(Arbitrary, Clone, Debug)]
    pub enum #expr_enum { #(#variant(#fields)),* }
  )">(out, "expr_enum"_h = expr_enum_name(type),
      "variant"_h = each(forms, [](const Function& f) { return Ident::make(f.name); }),
      "fields"_h = each(forms, field_types));
}

// Everything one type's arms need, computed once per type.
struct TypeVars {
  const std::string& type;
  Ident expr_enum;
  const std::set<std::string>& subtype_form_names;
};

// The arm of `Emit::emit` for one form.
TokenStream emit_arm(const TypeVars& t, const Function& form) {
  TokenStream out;
  Ident variant = Ident::make(form.name);
  switch (classify(form, t.subtype_form_names)) {
    case FormKind::Constant: {
      Ident value = Ident::make(form.args[0].name);  // before the type
      emit<R"(
        #expr_enum::#variant(#value) => { #type::from(#value.clone()).into() }
      )">(out, "expr_enum"_h = t.expr_enum, "variant"_h = std::move(variant),
          "value"_h = std::move(value), "type"_h = Ident::make(t.type));
      return out;
    }
    case FormKind::ExistingOrSub: {
      Ident index = Ident::make(form.args[0].name);  // before the expression's name
      emit<R"(
        #expr_enum::#variant(#index, #expr) => {
          _func_emitter
            .maybe_choose_local(#type_name, *#index)
            .map(|x| x.into())
            .unwrap_or_else(|| #expr.emit(_func_emitter))
        }
      )">(out, "expr_enum"_h = t.expr_enum, "variant"_h = std::move(variant),
          "index"_h = std::move(index), "expr"_h = Ident::make(form.args[1].name),
          "type_name"_h = Literal::string(t.type));
      return out;
    }
    case FormKind::Subtype:
      emit<R"(
        #expr_enum::#variant(x) => x.emit(_func_emitter),
      )">(out, "expr_enum"_h = t.expr_enum, "variant"_h = std::move(variant));
      return out;
    case FormKind::HostFunction:
      // The arguments' names bind the fields, then rebind to the emitted
      // operands that the call takes.
      emit<R"(
        #expr_enum::#variant(#(#arg),*) => {
          #(let #arg = #arg.emit(_func_emitter);)*
          _func_emitter.#variant(#(#arg),*);
          _func_emitter.alloc_and_store_local(#type_name).into()
        }
      )">(out, "expr_enum"_h = t.expr_enum, "variant"_h = std::move(variant),
          "arg"_h = each(form.args, arg_name), "type_name"_h = Literal::string(t.type));
      return out;
  }
  return out;
}

// The arm of `Emit::num_locals` for one form.
TokenStream count_arm(const TypeVars& t, const Function& form) {
  TokenStream out;
  Ident variant = Ident::make(form.name);
  switch (classify(form, t.subtype_form_names)) {
    case FormKind::Constant:
      emit<R"(#expr_enum::#variant(_) => { 0 })">(out, "expr_enum"_h = t.expr_enum,
                                                  "variant"_h = std::move(variant));
      return out;
    case FormKind::ExistingOrSub: {
      Ident index = Ident::make(form.args[0].name);  // before the expression's name
      emit<R"(#expr_enum::#variant(#index, #expr) => { #expr.num_locals() })">(
          out, "expr_enum"_h = t.expr_enum, "variant"_h = std::move(variant),
          "index"_h = std::move(index), "expr"_h = Ident::make(form.args[1].name));
      return out;
    }
    case FormKind::Subtype:
      // Only a host function named like a subtype form can lack the
      // argument; the pattern then lists none and the emitted code fails to
      // compile at the emit arm, which binds one field.
      if (form.args.empty()) {
        emit<R"(#expr_enum::#variant() => { 0 })">(out, "expr_enum"_h = t.expr_enum,
                                                   "variant"_h = std::move(variant));
        return out;
      }
      emit<R"(#expr_enum::#variant(#sub) => { #sub.num_locals() })">(
          out, "expr_enum"_h = t.expr_enum, "variant"_h = std::move(variant),
          "sub"_h = Ident::make(form.args[0].name));
      return out;
    case FormKind::HostFunction:
      emit<R"(#expr_enum::#variant(#(#arg),*) => { #(#arg.num_locals() +)* 1 })">(
          out, "expr_enum"_h = t.expr_enum, "variant"_h = std::move(variant),
          "arg"_h = each(form.args, arg_name));
      return out;
  }
  return out;
}

void emit_impl(TokenStream& out, const std::string& type, const std::vector<Function>& forms,
               const std::set<std::string>& subtype_form_names) {
  const TypeVars t{type, expr_enum_name(type), subtype_form_names};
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
      "emit_arm"_h = each(forms, [&](const Function& form) { return emit_arm(t, form); }),
      "count_arm"_h = each(forms, [&](const Function& form) { return count_arm(t, form); }));
}

}  // namespace

TokenStream emit_expr_types(const Catalogue& catalogue) {
  TokenStream out;
  emit<R"(
    use arbitrary::Arbitrary;
    use kelvara_env_common::{StorageType, xdr::ScError, Void, Bool, U32Val, I32Val, Error, Symbol};
  )">(out);
  for (const auto& [type, forms] : catalogue.forms) emit_enum(out, type, forms);
  for (const auto& [type, forms] : catalogue.forms) {
    emit_impl(out, type, forms, catalogue.subtype_form_names);
  }
  return out;
}

Result<void> generate(const GeneratorInput& input, ItemSink& out) {
  out.stream().append(emit_expr_types(build_catalogue(input.root)));
  out.end_items();
  return {};
}

}  // namespace hostgen::synth_wasm_expr_type
