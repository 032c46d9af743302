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

// Appends a separating comma. A punctuation character written right before
// a comma is joint to it in source text, so the stream keeps that spacing.
void push_comma(TokenStream& out) {
  if (!out.empty() && out[out.size() - 1].is_punct()) {
    const Punct& last = out[out.size() - 1].punct();
    out[out.size() - 1] = Punct(last.ch(), Spacing::Joint, last.span());
  }
  out.push(Punct(','));
}

// `a, b, c` from the argument names.
TokenStream arg_names(const Function& form) {
  TokenStream out;
  for (std::size_t i = 0; i < form.args.size(); ++i) {
    if (i > 0) push_comma(out);
    out.push(Ident::make(form.args[i].name));
  }
  return out;
}

// The variant's field types: the plain type for a constant's value and for
// the existing-or-sub index, a boxed expression of the argument's type
// otherwise. Example: existing_or_sub_expr of Bool gives `u8, Box<ExprBool>`.
TokenStream field_types(const Function& form) {
  const bool constant = is_const_expr_fn(form);
  const bool existing_or_sub = is_existing_or_sub_fn(form);
  TokenStream out;
  for (std::size_t i = 0; i < form.args.size(); ++i) {
    if (i > 0) push_comma(out);
    const std::string& type = form.args[i].type;
    if (constant || (existing_or_sub && i == 0)) {
      out.push(Ident::make(type));
    } else {
      emit<R"(Box<#expr_enum>)">(out, "expr_enum"_h = expr_enum_name(type));
    }
  }
  return out;
}

void emit_enum(TokenStream& out, const std::string& type, const std::vector<Function>& forms) {
  Ident expr_enum = expr_enum_name(type);
  TokenStream variants;
  for (std::size_t i = 0; i < forms.size(); ++i) {
    if (i > 0) push_comma(variants);
    Ident variant = Ident::make(forms[i].name);  // before the fields' names
    emit<R"(#variant(#fields))">(variants, "variant"_h = std::move(variant),
                                 "fields"_h = field_types(forms[i]));
  }
  emit<R"(
    #[derive(Arbitrary, Clone, Debug)]
    pub enum #expr_enum { #variants }
  )">(out, "expr_enum"_h = std::move(expr_enum), "variants"_h = std::move(variants));
}

// Everything one type's arms need, computed once per type.
struct TypeVars {
  const std::string& type;
  Ident expr_enum;
  const std::set<std::string>& subtype_form_names;
};

void emit_arm(TokenStream& out, const TypeVars& t, const Function& form) {
  Ident variant = Ident::make(form.name);
  switch (classify(form, t.subtype_form_names)) {
    case FormKind::Constant: {
      Ident value = Ident::make(form.args[0].name);  // before the type
      emit<R"(
        #expr_enum::#variant(#value) => { #type::from(#value.clone()).into() }
      )">(out, "expr_enum"_h = t.expr_enum, "variant"_h = std::move(variant),
          "value"_h = std::move(value), "type"_h = Ident::make(t.type));
      return;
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
      return;
    }
    case FormKind::Subtype:
      emit<R"(
        #expr_enum::#variant(x) => x.emit(_func_emitter),
      )">(out, "expr_enum"_h = t.expr_enum, "variant"_h = std::move(variant));
      return;
    case FormKind::HostFunction: {
      TokenStream evaluations;
      for (const Arg& arg : form.args) {
        emit<R"(let #arg = #arg.emit(_func_emitter);)">(evaluations,
                                                        "arg"_h = Ident::make(arg.name));
      }
      // The arguments' names bind the fields, then rebind to the emitted
      // operands that the call takes.
      emit<R"(
        #expr_enum::#variant(#args) => {
          #evaluations
          _func_emitter.#variant(#args);
          _func_emitter.alloc_and_store_local(#type_name).into()
        }
      )">(out, "expr_enum"_h = t.expr_enum, "variant"_h = std::move(variant),
          "args"_h = arg_names(form), "evaluations"_h = std::move(evaluations),
          "type_name"_h = Literal::string(t.type));
      return;
    }
  }
}

void emit_count_arm(TokenStream& out, const TypeVars& t, const Function& form) {
  Ident variant = Ident::make(form.name);
  switch (classify(form, t.subtype_form_names)) {
    case FormKind::Constant:
      emit<R"(#expr_enum::#variant(_) => { 0 })">(out, "expr_enum"_h = t.expr_enum,
                                                  "variant"_h = std::move(variant));
      return;
    case FormKind::ExistingOrSub: {
      Ident index = Ident::make(form.args[0].name);  // before the expression's name
      emit<R"(#expr_enum::#variant(#index, #expr) => { #expr.num_locals() })">(
          out, "expr_enum"_h = t.expr_enum, "variant"_h = std::move(variant),
          "index"_h = std::move(index), "expr"_h = Ident::make(form.args[1].name));
      return;
    }
    case FormKind::Subtype:
      // Only a host function named like a subtype form can lack the
      // argument; the pattern then lists none and the emitted code fails to
      // compile at the emit arm, which binds one field.
      if (form.args.empty()) {
        emit<R"(#expr_enum::#variant() => { 0 })">(out, "expr_enum"_h = t.expr_enum,
                                                   "variant"_h = std::move(variant));
        return;
      }
      emit<R"(#expr_enum::#variant(#sub) => { #sub.num_locals() })">(
          out, "expr_enum"_h = t.expr_enum, "variant"_h = std::move(variant),
          "sub"_h = Ident::make(form.args[0].name));
      return;
    case FormKind::HostFunction: {
      TokenStream sum;
      for (const Arg& arg : form.args) {
        emit<R"(#arg.num_locals() +)">(sum, "arg"_h = Ident::make(arg.name));
      }
      emit<R"(#expr_enum::#variant(#args) => { #arg_locals 1 })">(
          out, "expr_enum"_h = t.expr_enum, "variant"_h = std::move(variant),
          "args"_h = arg_names(form), "arg_locals"_h = std::move(sum));
      return;
    }
  }
}

void emit_impl(TokenStream& out, const std::string& type, const std::vector<Function>& forms,
               const std::set<std::string>& subtype_form_names) {
  const TypeVars t{type, expr_enum_name(type), subtype_form_names};
  TokenStream emit_arms;
  for (const Function& form : forms) emit_arm(emit_arms, t, form);
  TokenStream count_arms;
  for (const Function& form : forms) emit_count_arm(count_arms, t, form);
  emit<R"(
    impl crate::Emit for #expr_enum {
      fn emit(&self, _func_emitter: &mut crate::FuncEmitter) -> crate::Operand {
        match self { #emit_arms }
      }
      fn num_locals(&self) -> u32 {
        match self { #count_arms }
      }
    }
  )">(out, "expr_enum"_h = t.expr_enum, "emit_arms"_h = std::move(emit_arms),
      "count_arms"_h = std::move(count_arms));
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
