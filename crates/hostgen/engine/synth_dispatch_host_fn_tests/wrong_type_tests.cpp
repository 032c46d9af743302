// Wrong-argument-type dispatch tests: for each value type of the hierarchy
// that an in-range host function takes, one test that calls a function
// carrying that type once per incompatible type, with a value of that type
// in the argument's place.
#include "synth_dispatch_host_fn_tests/wrong_type_tests.h"

#include <array>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "description.h"
#include "generators.h"
#include "item_sink.h"
#include "synth_dispatch_host_fn_tests/dispatch_test.h"
#include "synth_dispatch_host_fn_tests/protocol.h"
#include "tokens/template.h"
#include "tokens/token_cache.h"

namespace hostgen::synth_dispatch_host_fn_tests {

namespace {

struct TypeRow {
  std::string_view supertype;
  std::string_view subtype;
};

// "Val" over every concrete type and wrapper, then each wrapper over its
// small form and over its object form. "I64Small" and "I64Object" have no
// wrapper.
constexpr std::array<TypeRow, 52> kHierarchy = {{
    {"Val", "Bool"},
    {"Val", "Void"},
    {"Val", "Error"},
    {"Val", "U32Val"},
    {"Val", "I32Val"},
    {"Val", "U64Small"},
    {"Val", "I64Small"},
    {"Val", "TimepointSmall"},
    {"Val", "DurationSmall"},
    {"Val", "U128Small"},
    {"Val", "I128Small"},
    {"Val", "U256Small"},
    {"Val", "I256Small"},
    {"Val", "SymbolSmall"},
    {"Val", "U64Object"},
    {"Val", "I64Object"},
    {"Val", "TimepointObject"},
    {"Val", "DurationObject"},
    {"Val", "U128Object"},
    {"Val", "I128Object"},
    {"Val", "U256Object"},
    {"Val", "I256Object"},
    {"Val", "BytesObject"},
    {"Val", "StringObject"},
    {"Val", "SymbolObject"},
    {"Val", "VecObject"},
    {"Val", "MapObject"},
    {"Val", "AddressObject"},
    {"Val", "Symbol"},
    {"Val", "U64Val"},
    {"Val", "U128Val"},
    {"Val", "I128Val"},
    {"Val", "U256Val"},
    {"Val", "I256Val"},
    {"Val", "DurationVal"},
    {"Val", "TimepointVal"},
    {"Symbol", "SymbolSmall"},
    {"U64Val", "U64Small"},
    {"U128Val", "U128Small"},
    {"I128Val", "I128Small"},
    {"U256Val", "U256Small"},
    {"I256Val", "I256Small"},
    {"DurationVal", "DurationSmall"},
    {"TimepointVal", "TimepointSmall"},
    {"Symbol", "SymbolObject"},
    {"U64Val", "U64Object"},
    {"U128Val", "U128Object"},
    {"I128Val", "I128Object"},
    {"U256Val", "U256Object"},
    {"I256Val", "I256Object"},
    {"DurationVal", "DurationObject"},
    {"TimepointVal", "TimepointObject"},
}};

TypeHierarchy build_hierarchy() {
  TypeHierarchy h;
  RelationMap direct_subtypes;
  RelationMap direct_supertypes;
  for (const TypeRow& row : kHierarchy) {
    std::string super(row.supertype);
    std::string sub(row.subtype);
    direct_subtypes[super].insert(sub);
    direct_supertypes[sub].insert(super);
    h.types.insert(std::move(super));
    h.types.insert(std::move(sub));
  }
  for (const auto& [name, direct] : direct_subtypes) dfs(direct_subtypes, name, h.subtypes[name]);
  for (const auto& [name, direct] : direct_supertypes) {
    dfs(direct_supertypes, name, h.supertypes[name]);
  }
  return h;
}

bool contains(const RelationMap& relation, const std::string& key, const std::string& name) {
  auto it = relation.find(key);
  return it != relation.end() && it->second.count(name) != 0;
}

// The test names given so far. The rule above can give a later test the name
// of an earlier test of another function: `f` carrying U32Val second gets
// `..._f_U32Val`, and so does the first test of a function `f_U32Val`. The
// later test then takes its type as well, then a number, until its name is
// free, so distinct function names always give distinct test names; names
// that do not collide are left as they are. Functions of the same name (in
// two modules) keep sharing their names, as their builders do.
class TestNames {
 public:
  std::string claim(std::string name, std::string_view function, std::string_view type) {
    if (taken_by_another(name, function)) {
      name += '_';
      name += type;
      const std::size_t base = name.size();
      for (std::size_t n = 2; taken_by_another(name, function); ++n) {
        name.resize(base);
        name += '_';
        name += std::to_string(n);
      }
    }
    owners_.emplace(name, function);
    return name;
  }

 private:
  bool taken_by_another(const std::string& name, std::string_view function) const {
    auto it = owners_.find(name);
    return it != owners_.end() && it->second != function;
  }
  std::unordered_map<std::string, std::string_view> owners_;  // name -> function name
};

// The test of `type` at its carrier: one block per wrong type, each passing
// a value of that type in the type's place and plain values elsewhere.
void emit_wrong_type_test(RustWriter& out, IdentCache& idents, const WrongTypeTest& test,
                          const std::vector<std::string_view>& wrong_types) {
  const Function& function = *test.carrier;
  const ProtocolBounds bounds(function);
  auto arguments = [&](std::string_view wrong_type) {
    return each_index(function.args.size(), [&, wrong_type](RustWriter& arg, std::size_t j) {
      const std::string_view type = j == test.position ? wrong_type : function.args[j].type;
      emit<R"(#type_name::test_val())">(arg, "type_name"_h = idents.get(type));
    });
  };
  emit_dispatch_test(out, test.name, function.name, &bounds, [&](RustWriter& calls) {
    emit<R"(#({ #call })*)">(
        calls, "call"_h = each(wrong_types, [&](RustWriter& block, std::string_view wrong) {
                 emit_invalid_input_call(
                     block, [&](RustWriter& args) { emit_args_vector(args, arguments(wrong)); });
               }));
  });
}

}  // namespace

void dfs(const RelationMap& relation, const std::string& node, NameSet& out) {
  auto it = relation.find(node);
  if (it == relation.end()) return;
  for (const std::string& next : it->second) {
    out.insert(next);
    dfs(relation, next, out);
  }
}

const TypeHierarchy& TypeHierarchy::get() {
  static const TypeHierarchy hierarchy = build_hierarchy();
  return hierarchy;
}

std::vector<std::string_view> TypeHierarchy::wrong_types_of(const std::string& type) const {
  std::vector<std::string_view> wrong;
  for (const std::string& candidate : types) {
    if (candidate == type) continue;
    if (contains(subtypes, candidate, type)) continue;    // an ancestor of `type`
    if (contains(supertypes, candidate, type)) continue;  // a descendant of `type`
    wrong.push_back(candidate);
  }
  return wrong;
}

std::vector<WrongTypeTest> plan_wrong_type_tests(const Root& root) {
  const TypeHierarchy& hierarchy = TypeHierarchy::get();

  // Argument type -> its carrier. Later functions and positions taking the
  // same type are never exercised, so only the first is kept.
  struct Carrier {
    const Function* function;
    std::size_t position;
  };
  std::map<std::string_view, Carrier> carriers;
  for (const Module& module : root.modules) {
    for (const Function& function : module.functions) {
      if (!check_function_protocol_is_in_range(function)) continue;
      for (std::size_t j = 0; j < function.args.size(); ++j) {
        carriers.try_emplace(function.args[j].type, Carrier{&function, j});
      }
    }
  }

  // A function can carry several types; its first test (in type order) is
  // named after the function alone, each later one also after its type, so
  // that the names stay distinct.
  std::vector<WrongTypeTest> tests;
  std::unordered_set<const Function*> named;
  TestNames names;
  for (const auto& [type_view, carrier] : carriers) {
    std::string type(type_view);
    if (hierarchy.types.count(type) == 0) continue;
    std::string test_name = "dispatch_with_wrong_arg_type_" + carrier.function->name;
    if (!named.insert(carrier.function).second) test_name += "_" + type;
    test_name = names.claim(std::move(test_name), carrier.function->name, type);
    tests.push_back({std::move(type), carrier.function, carrier.position, std::move(test_name)});
  }
  return tests;
}

Result<void> generate_hostfn_call_with_wrong_types(const GeneratorInput& input, ItemSink& out) {
  const TypeHierarchy& hierarchy = TypeHierarchy::get();
  IdentCache idents;  // the same few type names fill every block
  for (const WrongTypeTest& test : plan_wrong_type_tests(input.root)) {
    const std::vector<std::string_view> wrong_types = hierarchy.wrong_types_of(test.type);
    emit_wrong_type_test(out.text(), idents, test, wrong_types);
    out.end_items();
  }
  return {};
}

}  // namespace hostgen::synth_dispatch_host_fn_tests
