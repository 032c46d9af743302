// The expression catalogue: for every value type of a host interface, the
// ordered ways of producing a value of it (host-function calls, subtype
// forms, reuse of an existing local, constants).
#pragma once

#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "description.h"
#include "tokens/token.h"

namespace hostgen::synth_wasm_expr_type {

// The constant type that a value type's constant form carries, or nothing
// for a type without constants. Example: "Bool" gives "bool", "Val" nothing.
std::optional<std::string> type_const_expr_type(std::string_view type);

// The expression enum's identifier for a value type: "Expr" + the type name
// unchanged ("Val" gives ExprVal, "i64" gives Expri64), at the call site.
// Panics (as the compiler would) when the result is not an identifier.
Ident expr_enum_name(std::string_view type);

// The form that reuses an existing local of `type` or else evaluates a
// nested expression: existing_or_sub_expr(index: u8, x: type).
Function synthesize_existing_or_sub_expr_function(std::string_view type);

// The constant form of `type`, e.g. Bool_const(x: bool); nothing when the
// type has no constant type.
std::optional<Function> synthesize_const_expr_function(std::string_view type);

// Classification by name and argument count only, so host functions that
// happen to be named like a made form answer too.
// True for a name ending in "_const" with exactly one argument.
bool is_const_expr_fn(const Function& f);
// True for the name "existing_or_sub_expr" with exactly two arguments.
bool is_existing_or_sub_fn(const Function& f);

// One row of the fixed subtype table: an expression of `subtype` may stand
// for a value of `supertype`.
struct SubtypeRow {
  std::string_view supertype;
  std::string_view subtype;
};
// The 28 rows, in the order they are applied.
std::span<const SubtypeRow> subtype_table();

struct Catalogue {
  // Value-type name to its forms, in the order they were appended; keys
  // ascend byte-wise.
  std::map<std::string, std::vector<Function>> forms;
  // Names of every subtype form ("sub_Bool", ...), to recognise them later.
  std::set<std::string> subtype_form_names;
};

// Builds the catalogue of a loaded description: host-function forms in
// description order under their return type, then subtype forms in table
// order, then for every type its existing-or-sub form and its constant form
// if any. Takes the description by value and moves the function records in.
Catalogue build_catalogue(Root root);

}  // namespace hostgen::synth_wasm_expr_type
