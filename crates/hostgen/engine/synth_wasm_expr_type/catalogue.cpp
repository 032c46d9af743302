/*
 * Merges the host functions of a description, a fixed subtype table and two kinds of made forms
 * into one map from type name to an ordered list of forms. build_catalogue collects the name of
 * each type it meets while it files functions and subtype rows, then makes a last pass over those
 * names. That pass has to come last, because a type may first appear as an argument or only in the
 * subtype table. The made forms share the Function record with real host functions, so the two
 * classifiers tell them apart by name and argument count.
 */
#include "synth_wasm_expr_type/catalogue.h"

#include <array>
#include <utility>

namespace hostgen::synth_wasm_expr_type {

namespace {

// Each row reads supertype first, then subtype. Relations are not flattened: "Val" reaches
// "U64Object" through "U64Val", so it takes sub_U64Val holding sub_U64Object.
constexpr std::array<SubtypeRow, 28> kSubtypeTable{{
    {"Val", "Bool"},
    {"Val", "Void"},
    {"Val", "I32Val"},
    {"Val", "U32Val"},
    {"Val", "Error"},
    {"Val", "Symbol"},
    {"Symbol", "SymbolObject"},
    {"Val", "U64Val"},
    {"U64Val", "U64Object"},
    {"Val", "I64Val"},
    {"I64Val", "I64Object"},
    {"Val", "U128Val"},
    {"U128Val", "U128Object"},
    {"Val", "I128Val"},
    {"I128Val", "I128Object"},
    {"Val", "U256Val"},
    {"U256Val", "U256Object"},
    {"Val", "I256Val"},
    {"I256Val", "I256Object"},
    {"Val", "TimepointVal"},
    {"TimepointVal", "TimepointObject"},
    {"Val", "DurationVal"},
    {"DurationVal", "DurationObject"},
    {"Val", "MapObject"},
    {"Val", "VecObject"},
    {"Val", "BytesObject"},
    {"Val", "StringObject"},
    {"Val", "AddressObject"},
}};

struct ConstRow {
  std::string_view type;
  std::string_view const_type;
};

// The match is on the exact name, so "I32Val" carries "i32" while "i64" maps to itself, and
// "I64Val" has no row and gets no constant form.
constexpr std::array<ConstRow, 9> kConstTypes{{
    {"Bool", "bool"},
    {"I32Val", "i32"},
    {"U32Val", "u32"},
    {"i64", "i64"},
    {"u64", "u64"},
    {"Void", "Void"},
    {"Error", "Error"},
    {"StorageType", "StorageType"},
    {"Symbol", "Symbol"},
}};

// A made form: the default record with only a name and arguments.
Function made_form(std::string name, std::vector<Arg> args) {
  Function f;
  f.name = std::move(name);
  f.args = std::move(args);
  return f;
}

}  // namespace

std::span<const SubtypeRow> subtype_table() {
  return kSubtypeTable;
}

std::optional<std::string> type_const_expr_type(std::string_view type) {
  for (const ConstRow& row : kConstTypes) {
    if (row.type == type) return std::string(row.const_type);
  }
  return std::nullopt;
}

Ident expr_enum_name(std::string_view type) {
  std::string text = "Expr";
  text += type;
  return Ident::make(text);
}

Function synthesize_existing_or_sub_expr_function(std::string_view type) {
  return made_form("existing_or_sub_expr", {Arg{"index", "u8"}, Arg{"x", std::string(type)}});
}

std::optional<Function> synthesize_const_expr_function(std::string_view type) {
  std::optional<std::string> const_type = type_const_expr_type(type);
  if (!const_type) return std::nullopt;
  std::string name(type);
  name += "_const";
  return made_form(std::move(name), {Arg{"x", std::move(*const_type)}});
}

bool is_const_expr_fn(const Function& f) {
  return f.args.size() == 1 && f.name.ends_with("_const");
}

bool is_existing_or_sub_fn(const Function& f) {
  return f.args.size() == 2 && f.name == "existing_or_sub_expr";
}

Catalogue build_catalogue(Root root) {
  Catalogue cat;
  // Sorted and free of duplicates, so the last pass adds its made forms once for a type however
  // often it was seen.
  std::set<std::string> types;

  for (Module& module : root.modules) {
    for (Function& f : module.functions) {
      // The type names are recorded before the record is moved away below.
      types.insert(f.return_);
      for (const Arg& arg : f.args) types.insert(arg.type);
      // The record is ours (the description is owned by value), so it moves
      // into the catalogue instead of being copied.
      std::string key = f.return_;
      cat.forms[std::move(key)].push_back(std::move(f));
    }
  }

  for (const SubtypeRow& row : kSubtypeTable) {
    std::string name = "sub_";
    name += row.subtype;
    // The set takes a copy here because the next statement moves the name into the form.
    cat.subtype_form_names.insert(name);
    cat.forms[std::string(row.supertype)].push_back(
        made_form(std::move(name), {Arg{"sub", std::string(row.subtype)}}));
    types.emplace(row.supertype);
    types.emplace(row.subtype);
  }

  // Every type gets the existing-or-sub form (so none is left without a
  // form), and its constant form after it.
  for (const std::string& type : types) {
    // Creates the list when a type has been seen only as an argument or subtype, so that type
    // becomes a key too.
    std::vector<Function>& list = cat.forms[type];
    list.push_back(synthesize_existing_or_sub_expr_function(type));
    if (std::optional<Function> c = synthesize_const_expr_function(type)) {
      list.push_back(std::move(*c));
    }
  }
  return cat;
}

}  // namespace hostgen::synth_wasm_expr_type
