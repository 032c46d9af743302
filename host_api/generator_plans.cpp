// What the generators plan for a description, as the host API gives it to
// hosts that size an expansion or check its names without running it: each
// function forwards to the generator's own rule.
#include <set>
#include <utility>

#include "call_macro_with_all_host_functions.h"
#include "hostgen.h"
#include "synth_dispatch_host_fn_tests/invalid_handle_tests.h"
#include "synth_dispatch_host_fn_tests/protocol.h"
#include "synth_dispatch_host_fn_tests/wrong_type_tests.h"
#include "synth_linear_memory_tests/preloaded_modules.h"
#include "synth_wasm_expr_type/catalogue.h"

namespace hostgen::plan {

// Positions count from zero, so kMaxFunctionsPerModule itself is already out of range and gives
// nullopt; the generator's rule is asked only about positions below it.
std::optional<std::string> expected_export_name(std::size_t position) {
  namespace enumeration = call_macro_with_all_host_functions;
  if (position >= enumeration::kMaxFunctionsPerModule) return std::nullopt;
  return enumeration::expected_export_name(position);
}

// Joins the dispatch tests' hierarchy with both columns of the subtype table. The set drops names
// found in more than one place and makes the result sorted.
std::vector<std::string> known_value_types() {
  const auto& hierarchy = synth_dispatch_host_fn_tests::TypeHierarchy::get().types;
  std::set<std::string> names(hierarchy.begin(), hierarchy.end());
  for (const synth_wasm_expr_type::SubtypeRow& row : synth_wasm_expr_type::subtype_table()) {
    names.insert(std::string(row.supertype));
    names.insert(std::string(row.subtype));
  }
  return {names.begin(), names.end()};
}

bool has_const_form(std::string_view type) {
  return synth_wasm_expr_type::type_const_expr_type(type).has_value();
}

bool is_const_expr_fn(const Function& f) {
  return synth_wasm_expr_type::is_const_expr_fn(f);
}

bool is_existing_or_sub_fn(const Function& f) {
  return synth_wasm_expr_type::is_existing_or_sub_fn(f);
}

// Gives one name per table row, in table order and without merging: a subtype listed in two rows
// would appear twice.
std::vector<std::string> subtype_form_names() {
  std::vector<std::string> names;
  for (const synth_wasm_expr_type::SubtypeRow& row : synth_wasm_expr_type::subtype_table()) {
    names.push_back("sub_" + std::string(row.subtype));
  }
  return names;
}

// Lists the names in a fixed order: a "sub_" form for each row whose supertype is `type`, then the
// existing-or-sub function, then the constant function if there is one. A type that is no row's
// supertype still gets the existing-or-sub name.
std::vector<std::string> own_variant_names(std::string_view type) {
  namespace expr = synth_wasm_expr_type;
  std::vector<std::string> names;
  for (const expr::SubtypeRow& row : expr::subtype_table()) {
    if (row.supertype == type) names.push_back("sub_" + std::string(row.subtype));
  }
  names.push_back(expr::synthesize_existing_or_sub_expr_function(type).name);
  // Not every type has a constant form; without one the list simply ends at the previous name.
  if (std::optional<Function> constant = expr::synthesize_const_expr_function(type)) {
    names.push_back(std::move(constant->name));
  }
  return names;
}

bool has_dispatch_tests(const Function& f) {
  return synth_dispatch_host_fn_tests::check_function_protocol_is_in_range(f);
}

bool is_object_type(std::string_view type) {
  return synth_dispatch_host_fn_tests::is_object_type(type);
}

// The exemption goes by exact function name alone; the arguments and the protocol range play no
// part.
bool skips_invalid_handle_tests(const Function& f) {
  return f.name == synth_dispatch_host_fn_tests::kSpecialCaseFunction;
}

// nullopt means the hierarchy does not hold the type, which callers must tell apart from a count
// of zero for a known type.
std::optional<std::size_t> wrong_type_count(std::string_view type) {
  const auto& hierarchy = synth_dispatch_host_fn_tests::TypeHierarchy::get();
  std::string key(type);
  if (hierarchy.types.count(key) == 0) return std::nullopt;
  return hierarchy.wrong_types_of(key).size();
}

// Copies the generator's plan into the host API's own struct, keeping its order; the strings are
// moved because the planned entries are not used again.
std::vector<WrongTypeTest> wrong_type_tests(const Root& root) {
  std::vector<WrongTypeTest> tests;
  for (synth_dispatch_host_fn_tests::WrongTypeTest& t :
       synth_dispatch_host_fn_tests::plan_wrong_type_tests(root)) {
    tests.push_back({std::move(t.type), t.carrier, t.position, std::move(t.name)});
  }
  return tests;
}

bool has_preloaded_memory_builder(std::string_view function_name) {
  return synth_linear_memory_tests::has_preloaded_memory_builder(function_name);
}

}  // namespace hostgen::plan
