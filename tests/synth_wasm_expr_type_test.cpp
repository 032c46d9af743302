// The expression catalogue and the emitted expression types.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "generators.h"
#include "hostgen.h"
#include "synth_wasm_expr_type/catalogue.h"
#include "test_support.h"
#include "tokens/printer.h"

namespace hostgen {
namespace {

using synth_wasm_expr_type::build_catalogue;
using synth_wasm_expr_type::Catalogue;
using testing_support::literal_for;
using testing_support::load_root;
using testing_support::TempDir;
using testing_support::tokens_match;

// ---------------------------------------------------------------------------
// Helpers

using testing_support::parse_ok;

// A one-module description with the given functions (JSON array elements).
std::string one_module(std::string_view functions) {
  // The functions text goes in as one string of the list, so several functions separated by commas
  // travel as a single piece of JSON. The caller writes the commas between them and leaves out the
  // outer brackets.
  return testing_support::description_json(
      {testing_support::module_json("m", "m", {std::string(functions)})});
}

// "name(arg: type, ...)" for each form, joined by " | ".
std::string describe(const std::vector<Function>& forms) {
  // Only the name and the arguments are printed. Return type, export name, docs and protocol
  // bounds are left out, so a test that cares about those must read the Function itself. A
  // function without arguments prints as "twin()".
  std::string out;
  for (const Function& f : forms) {
    if (!out.empty()) out += " | ";
    out += f.name + "(";
    for (std::size_t i = 0; i < f.args.size(); ++i) {
      if (i > 0) out += ", ";
      out += f.args[i].name + ": " + f.args[i].type;
    }
    out += ")";
  }
  return out;
}

// A missing type gives "<no entry>" and not an empty string, so it can't be confused with an entry
// whose list of forms is empty.
std::string forms_of(const Catalogue& cat, const std::string& type) {
  auto it = cat.forms.find(type);
  return it == cat.forms.end() ? "<no entry>" : describe(it->second);
}

// The keys come out in the map's own iteration order. Tests compare them with a sorted list, so
// this also checks the order in which the catalogue is walked.
std::vector<std::string> keys_of(const Catalogue& cat) {
  std::vector<std::string> keys;
  for (const auto& [type, forms] : cat.forms) keys.push_back(type);
  return keys;
}

// The 29 types of the subtype table, in byte-wise order.
const std::vector<std::string> kTableTypes = {"AddressObject",  "Bool",         "BytesObject",
                                              "DurationObject", "DurationVal",  "Error",
                                              "I128Object",     "I128Val",      "I256Object",
                                              "I256Val",        "I32Val",       "I64Object",
                                              "I64Val",         "MapObject",    "StringObject",
                                              "Symbol",         "SymbolObject", "TimepointObject",
                                              "TimepointVal",   "U128Object",   "U128Val",
                                              "U256Object",     "U256Val",      "U32Val",
                                              "U64Object",      "U64Val",       "Val",
                                              "VecObject",      "Void"};

// The subtype forms filed under Val, in table order.
const char* const kValSubForms =
    "sub_Bool(sub: Bool) | sub_Void(sub: Void) | sub_I32Val(sub: I32Val) | "
    "sub_U32Val(sub: U32Val) | sub_Error(sub: Error) | sub_Symbol(sub: Symbol) | "
    "sub_U64Val(sub: U64Val) | sub_I64Val(sub: I64Val) | sub_U128Val(sub: U128Val) | "
    "sub_I128Val(sub: I128Val) | sub_U256Val(sub: U256Val) | sub_I256Val(sub: I256Val) | "
    "sub_TimepointVal(sub: TimepointVal) | sub_DurationVal(sub: DurationVal) | "
    "sub_MapObject(sub: MapObject) | sub_VecObject(sub: VecObject) | "
    "sub_BytesObject(sub: BytesObject) | sub_StringObject(sub: StringObject) | "
    "sub_AddressObject(sub: AddressObject)";

// Splits a stream into top-level items: each ends with a top-level `;` or,
// outside a `use` declaration, a top-level brace group; attributes stay with
// the item they precede.
std::vector<TokenStream> split_items(const TokenStream& stream) {
  // The last item is the one being filled, so the list starts with one empty stream and gains a
  // new one after each terminator. For `use a::{B}; enum E {}` the braces of the `use` end
  // nothing, the `;` closes the first item, and the enum's braces close the second.
  std::vector<TokenStream> items(1);
  for (const TokenTree& tree : stream) {
    // This is worked out before the token is pushed. The `use` keyword itself therefore sees
    // false, which does no harm because an identifier can't end an item.
    const bool in_use = !items.back().empty() && items.back()[0].is_ident() &&
                        items.back()[0].ident().text() == "use";
    items.back().push(tree);
    bool ends = (tree.is_punct() && tree.punct().ch() == ';') ||
                (!in_use && tree.is_group() && tree.group().delimiter() == Delimiter::Brace);
    if (ends) items.emplace_back();
  }
  // A terminator at the very end leaves a fresh empty item behind. It is dropped here, and an
  // empty input stream likewise yields no items.
  if (items.back().empty()) items.pop_back();
  return items;
}

// "enum ExprX", "impl ExprX" or "use" for an item.
std::string item_label(const TokenStream& item) {
  // Only top-level tokens are scanned, so words inside an attribute's brackets or an item's body
  // are not seen. An implementation is found by its `for`, since in `impl crate::Emit for
  // ExprBool` the word after `impl` belongs to the trait's path. Writing the bound as i + 1 < size
  // keeps it correct for an empty item, where size - 1 would wrap around.
  for (std::size_t i = 0; i + 1 < item.size(); ++i) {
    if (!item[i].is_ident() || !item[i + 1].is_ident()) continue;
    if (item[i].ident().text() == "enum") return "enum " + item[i + 1].ident().text();
    if (item[i].ident().text() == "for") return "impl " + item[i + 1].ident().text();
  }
  // The label carries no path, so both `use` declarations get the same one. Tests that need a
  // particular declaration take it by position.
  if (!item.empty() && item[0].is_ident() && item[0].ident().text() == "use") return "use";
  return "?";
}

// Owns the split output of one generator run. References returned by item() point into the items
// vector, so the Expansion must outlive them and the vector must not be changed meanwhile.
struct Expansion {
  std::vector<TokenStream> items;

  const TokenStream& item(const std::string& label) const {
    // The first match wins if two items share a label.
    for (const TokenStream& it : items) {
      if (item_label(it) == label) return it;
    }
    // A missing item marks the test as failed but lets it run on with an empty stream. The stream
    // is static so that the returned reference stays valid, and variant_names and arm_variants
    // accept an empty item for this reason.
    ADD_FAILURE() << "no item " << label;
    static const TokenStream empty;
    return empty;
  }
  std::vector<std::string> labels() const {
    std::vector<std::string> out;
    for (const TokenStream& it : items) out.push_back(item_label(it));
    return out;
  }
};

// Runs the generator on a JSON description and splits what it emits. A returned error is recorded
// with ADD_FAILURE because gtest's fatal assertions can't be used in a function that returns a
// value; the caller then gets an Expansion without items. A Panic is not caught here and reaches
// the test.
Expansion expand_json(std::string_view json) {
  Result<TokenStream> r = testing_support::run_generator(synth_wasm_expr_type::generate, json);
  if (!r) {
    ADD_FAILURE() << "generator failed: " << r.error().message;
    return {};
  }
  return Expansion{split_items(r.value())};
}

// The variant names of an enum item, in order.
std::vector<std::string> variant_names(const TokenStream& enum_item) {
  std::vector<std::string> out;
  if (enum_item.empty()) return out;
  // The body is the last token tree of the item, after the attribute, `pub enum` and the name.
  // group() is called without a check, so the argument must be a whole enum item as split_items
  // cuts it.
  const TokenStream& body = enum_item[enum_item.size() - 1].group().stream();
  for (std::size_t i = 0; i + 1 < body.size(); ++i) {
    // A variant is an identifier directly followed by a group, as in `obj_cmp(...)` or
    // `get_ledger_sequence()`. The field types lie inside that group and are not visited, so `Box`
    // and `ExprVal` are not taken for variants.
    if (body[i].is_ident() && body[i + 1].is_group()) out.push_back(body[i].ident().text());
  }
  return out;
}

// The variant named by each arm of the impl's `emit` (fn_index 0) or
// `num_locals` (1) match, in order: idents written `E::N(`.
std::vector<std::string> arm_variants(const TokenStream& impl_item, int fn_index) {
  std::vector<std::string> out;
  if (impl_item.empty()) return out;
  const TokenStream& body = impl_item[impl_item.size() - 1].group().stream();
  // The counter starts at -1 and is raised before the comparison, so the first brace group in the
  // impl body, the body of `emit`, has index 0 and the body of `num_locals` index 1. Parameter
  // lists are parenthesised groups and are skipped without being counted.
  int seen = -1;
  for (const TokenTree& tree : body) {
    if (!tree.is_group() || tree.group().delimiter() != Delimiter::Brace) continue;
    if (++seen != fn_index) continue;
    // The function body must end with its `match`, whose arms are then the last group in that
    // stream. Code emitted after the match would break this lookup.
    const TokenStream& match = tree.group().stream();
    const TokenStream& arms = match[match.size() - 1].group().stream();
    // The loop starts at 1 because it looks back one token. In `ExprBool::Bool_const(x)` only
    // `Bool_const` has a ':' before it and a group after it. An arm without braces such as `=>
    // x.emit(_func_emitter)` adds nothing, since `emit` follows a '.', and the contents of a
    // braced arm are nested one level deeper.
    for (std::size_t i = 1; i + 1 < arms.size(); ++i) {
      if (arms[i].is_ident() && arms[i - 1].is_punct() && arms[i - 1].punct().ch() == ':' &&
          arms[i + 1].is_group()) {
        out.push_back(arms[i].ident().text());
      }
    }
  }
  return out;
}

// ---------------------------------------------------------------------------
// Catalogue operations

TEST(ExprCatalogueOps, ConstantTypesAndForms) {
  // One row per type name, checked against both functions, so that the constant's type and the
  // constant form can't drift apart.
  struct Case {
    const char* type;
    const char* const_type;  // nullptr: no constant form
  };
  const Case cases[] = {
      {"Bool", "bool"},
      {"I32Val", "i32"},
      {"U32Val", "u32"},
      {"i64", "i64"},
      {"u64", "u64"},
      {"Void", "Void"},
      {"Error", "Error"},
      {"Symbol", "Symbol"},
      {"StorageType", "StorageType"},
      // No constants: the general value, object types, integers of other
      // widths, and a case variant of a listed name (names are exact).
      {"Val", nullptr},
      {"U64Val", nullptr},
      {"SymbolObject", nullptr},
      {"u32", nullptr},
      {"bool", nullptr},
      {"I64", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    auto ct = synth_wasm_expr_type::type_const_expr_type(c.type);
    auto form = synth_wasm_expr_type::synthesize_const_expr_function(c.type);
    // For a type without constants both functions must return nothing. The `continue` also keeps
    // the code below from dereferencing an empty optional.
    if (c.const_type == nullptr) {
      EXPECT_FALSE(ct.has_value());
      EXPECT_FALSE(form.has_value());
      continue;
    }
    ASSERT_TRUE(ct.has_value());
    EXPECT_EQ(*ct, c.const_type);
    ASSERT_TRUE(form.has_value());
    // For Bool this expects "Bool_const(x: bool)": the form's name uses the catalogue's type,
    // while the argument uses the type the constant is written in. For Void and Symbol the two are
    // the same.
    EXPECT_EQ(describe({*form}), std::string(c.type) + "_const(x: " + c.const_type + ")");
    // A made form carries nothing but its name and arguments.
    EXPECT_EQ(form->export_, "");
    EXPECT_EQ(form->return_, "");
    EXPECT_FALSE(form->docs || form->min_supported_protocol || form->max_supported_protocol);
  }
}

TEST(ExprCatalogueOps, ExistingOrSubForm) {
  // The requested type becomes the type of the second argument, while the index stays u8 whatever
  // the type is.
  Function f = synth_wasm_expr_type::synthesize_existing_or_sub_expr_function("i64");
  EXPECT_EQ(describe({f}), "existing_or_sub_expr(index: u8, x: i64)");
  EXPECT_EQ(f.return_, "");
  EXPECT_EQ(f.export_, "");
}

TEST(ExprCatalogueOps, ClassificationByNameAndArity) {
  struct Case {
    const char* name;
    int args;
    bool is_const;
    bool is_existing_or_sub;
  };
  const Case cases[] = {
      {"Bool_const", 1, true, false},
      {"my_const", 1, true, false},  // any name ending in "_const"
      {"_const", 1, true, false},
      {"Bool_const", 2, false, false},  // wrong arity
      {"Bool_const", 0, false, false},
      {"Bool_constant", 1, false, false},
      {"const", 1, false, false},
      {"existing_or_sub_expr", 2, false, true},
      {"existing_or_sub_expr", 1, false, false},
      {"existing_or_sub_expr", 3, false, false},
      {"existing_or_sub_expr_x", 2, false, false},  // exact name only
      {"Existing_or_sub_expr", 2, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + "/" + std::to_string(c.args));
    Function f;
    f.name = c.name;
    // The return type is the same in each row, and so is every argument type, which leaves name
    // and argument count as the only inputs that vary. The rows that expect existing_or_sub_expr
    // to match have no u8 index, so argument types play no part in the decision.
    f.return_ = "Val";
    for (int i = 0; i < c.args; ++i) f.args.push_back(Arg{"a" + std::to_string(i), "U32Val"});
    EXPECT_EQ(synth_wasm_expr_type::is_const_expr_fn(f), c.is_const);
    EXPECT_EQ(synth_wasm_expr_type::is_existing_or_sub_fn(f), c.is_existing_or_sub);
  }
}

TEST(ExprCatalogueOps, EnumNameKeepsTypeUnchanged) {
  EXPECT_EQ(synth_wasm_expr_type::expr_enum_name("Val").text(), "ExprVal");
  // The prefix is put in front without changing the case of the type, so i64 gives Expri64 and not
  // ExprI64. Enum names in the emitted code depend on this.
  EXPECT_EQ(synth_wasm_expr_type::expr_enum_name("i64").text(), "Expri64");
  EXPECT_EQ(synth_wasm_expr_type::expr_enum_name("i64").span(), Span::call_site());
  // The prefix doesn't rescue a bad name: "Expra-b" still holds a dash, which no identifier may
  // contain.
  EXPECT_THROW(synth_wasm_expr_type::expr_enum_name("a-b"), Panic);
}

// ---------------------------------------------------------------------------
// Building the catalogue

TEST(ExprCatalogue, EmptyDescriptionHoldsTheTableTypes) {
  Catalogue cat = build_catalogue(parse_ok(R"({"modules": []})"));
  EXPECT_EQ(keys_of(cat), kTableTypes);
  // Without host functions the order is subtype forms, then the form that reuses a local, then the
  // constant if there is one. Val has no constant form, so its list stops at existing_or_sub_expr.
  EXPECT_EQ(forms_of(cat, "Val"),
            std::string(kValSubForms) + " | existing_or_sub_expr(index: u8, x: Val)");
  EXPECT_EQ(forms_of(cat, "Bool"),
            "existing_or_sub_expr(index: u8, x: Bool) | Bool_const(x: bool)");
  EXPECT_EQ(forms_of(cat, "SymbolObject"), "existing_or_sub_expr(index: u8, x: SymbolObject)");
  EXPECT_EQ(forms_of(cat, "Symbol"),
            "sub_SymbolObject(sub: SymbolObject) | existing_or_sub_expr(index: u8, x: Symbol) | "
            "Symbol_const(x: Symbol)");
  EXPECT_EQ(forms_of(cat, "I128Val"),
            "sub_I128Object(sub: I128Object) | existing_or_sub_expr(index: u8, x: I128Val)");
  // The table has 29 types and each one except Val is filed under one parent, which gives 28
  // names. Of these, 19 are listed under Val, and the other 9 are object types placed under a
  // narrower type, as SymbolObject is under Symbol.
  EXPECT_EQ(cat.subtype_form_names.size(), 28u);
  EXPECT_TRUE(cat.subtype_form_names.contains("sub_SymbolObject"));
  EXPECT_TRUE(cat.subtype_form_names.contains("sub_AddressObject"));
  EXPECT_FALSE(cat.subtype_form_names.contains("sub_Val"));
}

TEST(ExprCatalogue, HostFunctionsComeFirstInDescriptionOrder) {
  // "zeta" (first module) precedes "alpha" (second module) whatever the
  // names; both precede the subtype forms; same-named functions both stay.
  Catalogue cat = build_catalogue(parse_ok(R"({"modules": [
    {"name": "a", "export": "a", "functions": [
      {"export": "_", "name": "zeta", "args": [{"name": "v", "type": "U32Val"}], "return": "Val"},
      {"export": "0", "name": "twin", "args": [], "return": "Val"}]},
    {"name": "b", "export": "b", "functions": [
      {"export": "_", "name": "alpha", "args": [], "return": "Val"},
      {"export": "0", "name": "twin", "args": [], "return": "Val"}]}
  ]})"));
  // The two twin() entries are not merged, and each keeps its place within its own module's run of
  // functions.
  EXPECT_EQ(forms_of(cat, "Val"), "zeta(v: U32Val) | twin() | alpha() | twin() | " +
                                      std::string(kValSubForms) +
                                      " | existing_or_sub_expr(index: u8, x: Val)");
  EXPECT_EQ(keys_of(cat), kTableTypes);  // no type beyond the table's
}

TEST(ExprCatalogue, TypesOutsideTheTable) {
  // i64 as a return type, u64 and a custom type only as arguments;
  // StorageType is absent, so it gets no entry at all.
  Catalogue cat = build_catalogue(parse_ok(one_module(R"(
    {"export": "_", "name": "obj_to_i64", "args": [{"name": "obj", "type": "I64Object"}],
     "return": "i64"},
    {"export": "0", "name": "put", "args": [{"name": "k", "type": "u64"},
      {"name": "h", "type": "Handle"}], "return": "Void"}
  )")));
  // A type that host functions return gets those functions first, followed by the made forms.
  // There is no subtype form here because i64 is not in the table.
  EXPECT_EQ(
      forms_of(cat, "i64"),
      "obj_to_i64(obj: I64Object) | existing_or_sub_expr(index: u8, x: i64) | i64_const(x: i64)");
  // Appearing as an argument is enough to create an entry. The u64 list has no host function since
  // nothing in this description returns it.
  EXPECT_EQ(forms_of(cat, "u64"), "existing_or_sub_expr(index: u8, x: u64) | u64_const(x: u64)");
  // Handle is neither in the table nor among the constant types, so the form that reuses a local
  // is the only one left.
  EXPECT_EQ(forms_of(cat, "Handle"), "existing_or_sub_expr(index: u8, x: Handle)");
  EXPECT_EQ(forms_of(cat, "Void"),
            "put(k: u64, h: Handle) | existing_or_sub_expr(index: u8, x: Void) | "
            "Void_const(x: Void)");
  // StorageType does have a constant form, but that alone doesn't put it in the catalogue: the
  // type must be in the table or be named by the description.
  EXPECT_EQ(cat.forms.count("StorageType"), 0u);
  // Upper-case names sort before lower-case ones.
  std::vector<std::string> keys = keys_of(cat);
  // 29 table types plus Handle, i64 and u64 make 32. Handle is inserted at index 6, which moves
  // Void from 28 to 29 and leaves the two lower-case names at the end.
  ASSERT_EQ(keys.size(), 32u);
  EXPECT_EQ(keys[0], "AddressObject");
  EXPECT_EQ(keys[29], "Void");
  EXPECT_EQ(keys[30], "i64");
  EXPECT_EQ(keys[31], "u64");
  EXPECT_EQ(keys[6], "Handle");  // between "Error" and "I128Object"

  Catalogue with_storage = build_catalogue(parse_ok(one_module(R"(
    {"export": "_", "name": "has", "args": [{"name": "t", "type": "StorageType"}],
     "return": "Bool"})")));
  // One use as an argument brings in the entry, and with it the constant form.
  EXPECT_EQ(forms_of(with_storage, "StorageType"),
            "existing_or_sub_expr(index: u8, x: StorageType) | StorageType_const(x: StorageType)");
}

TEST(ExprCatalogue, HostFunctionFormIsTheWholeRecord) {
  Catalogue cat = build_catalogue(parse_ok(one_module(R"(
    {"export": "_", "name": "f", "args": [], "return": "U64Val", "docs": "Some docs.",
     "min_supported_protocol": 20, "max_supported_protocol": 22})")));
  // front() is the host function because host functions are filed before the made forms. The
  // reference points into cat, which must stay alive and unchanged while it is used.
  const Function& f = cat.forms.at("U64Val").front();
  EXPECT_EQ(f.name, "f");
  EXPECT_EQ(f.export_, "_");
  EXPECT_EQ(f.return_, "U64Val");
  EXPECT_EQ(f.docs, "Some docs.");
  EXPECT_EQ(f.min_supported_protocol, 20u);
  EXPECT_EQ(f.max_supported_protocol, 22u);
  // The made forms after it carry no return type.
  EXPECT_EQ(cat.forms.at("U64Val").back().return_, "");
}

// ---------------------------------------------------------------------------
// Emitted expression types

constexpr std::string_view kUses = R"(
  use arbitrary::Arbitrary;
  use kelvara_env_common::{StorageType, xdr::ScError, Void, Bool, U32Val, I32Val, Error, Symbol};
)";

TEST(ExprEmit, EmptyDescriptionGivesEveryTableTypeInOrder) {
  Expansion e = expand_json(R"({"modules": []})");
  // The layout is the two `use` declarations, then the enums, then the implementations, with the
  // types in the same order in both groups.
  std::vector<std::string> expected = {"use", "use"};
  for (const std::string& t : kTableTypes) expected.push_back("enum Expr" + t);
  for (const std::string& t : kTableTypes) expected.push_back("impl Expr" + t);
  EXPECT_EQ(e.labels(), expected);

  TokenStream uses;
  // The two declarations are joined again because kUses holds both as one stream. at() throws if
  // the run failed and left no items, where [] would be undefined behaviour.
  uses.append(e.items.at(0));
  uses.append(e.items.at(1));
  EXPECT_TRUE(tokens_match(uses, kUses));

  // Catalogue types become boxed expression enums, while the u8 index stays a plain value. The box
  // is needed because the enums contain one another, and ExprVal even contains itself; Rust can't
  // give such a type a finite size without indirection.
  EXPECT_TRUE(tokens_match(e.item("enum ExprVal"), R"(
    #[derive(Arbitrary, Clone, Debug)]
    pub enum ExprVal {
      sub_Bool(Box<ExprBool>), sub_Void(Box<ExprVoid>), sub_I32Val(Box<ExprI32Val>),
      sub_U32Val(Box<ExprU32Val>), sub_Error(Box<ExprError>), sub_Symbol(Box<ExprSymbol>),
      sub_U64Val(Box<ExprU64Val>), sub_I64Val(Box<ExprI64Val>), sub_U128Val(Box<ExprU128Val>),
      sub_I128Val(Box<ExprI128Val>), sub_U256Val(Box<ExprU256Val>),
      sub_I256Val(Box<ExprI256Val>), sub_TimepointVal(Box<ExprTimepointVal>),
      sub_DurationVal(Box<ExprDurationVal>), sub_MapObject(Box<ExprMapObject>),
      sub_VecObject(Box<ExprVecObject>), sub_BytesObject(Box<ExprBytesObject>),
      sub_StringObject(Box<ExprStringObject>), sub_AddressObject(Box<ExprAddressObject>),
      existing_or_sub_expr(u8, Box<ExprVal>)
    }
  )"));
}

TEST(ExprEmit, BoolWithoutHostFunctions) {
  Expansion e = expand_json(R"({"modules": []})");
  EXPECT_TRUE(tokens_match(e.item("enum ExprBool"), R"(
    #[derive(Arbitrary, Clone, Debug)]
    pub enum ExprBool { existing_or_sub_expr(u8, Box<ExprBool>), Bool_const(bool) }
  )"));
  // The type name is passed to maybe_choose_local as a string, and the nested expression is
  // emitted only if no local comes back. num_locals still counts the nested expression's locals in
  // that arm, whether or not a local ends up being reused, and a constant adds none.
  EXPECT_TRUE(tokens_match(e.item("impl ExprBool"), R"(
    impl crate::Emit for ExprBool {
      fn emit(&self, _func_emitter: &mut crate::FuncEmitter) -> crate::Operand {
        match self {
          ExprBool::existing_or_sub_expr(index, x) => {
            _func_emitter.maybe_choose_local("Bool", *index)
              .map(|x| x.into())
              .unwrap_or_else(|| x.emit(_func_emitter))
          }
          ExprBool::Bool_const(x) => { Bool::from(x.clone()).into() }
        }
      }
      fn num_locals(&self) -> u32 {
        match self {
          ExprBool::existing_or_sub_expr(index, x) => { x.num_locals() }
          ExprBool::Bool_const(_) => { 0 }
        }
      }
    }
  )"));
}

TEST(ExprEmit, SubtypeFormOfSymbol) {
  Expansion e = expand_json(R"({"modules": []})");
  EXPECT_TRUE(tokens_match(e.item("enum ExprSymbol"), R"(
    #[derive(Arbitrary, Clone, Debug)]
    pub enum ExprSymbol {
      sub_SymbolObject(Box<ExprSymbolObject>), existing_or_sub_expr(u8, Box<ExprSymbol>),
      Symbol_const(Symbol)
    }
  )"));
  // A subtype form emits its inner expression directly and stores no result of its own, so it adds
  // nothing to the local count. Its emit arm binds the field as `x`, while num_locals uses the
  // argument's name, `sub`. The token comparison makes that difference part of the expected
  // output.
  EXPECT_TRUE(tokens_match(e.item("impl ExprSymbol"), R"(
    impl crate::Emit for ExprSymbol {
      fn emit(&self, _func_emitter: &mut crate::FuncEmitter) -> crate::Operand {
        match self {
          ExprSymbol::sub_SymbolObject(x) => x.emit(_func_emitter),
          ExprSymbol::existing_or_sub_expr(index, x) => {
            _func_emitter.maybe_choose_local("Symbol", *index)
              .map(|x| x.into())
              .unwrap_or_else(|| x.emit(_func_emitter))
          }
          ExprSymbol::Symbol_const(x) => { Symbol::from(x.clone()).into() }
        }
      }
      fn num_locals(&self) -> u32 {
        match self {
          ExprSymbol::sub_SymbolObject(sub) => { sub.num_locals() }
          ExprSymbol::existing_or_sub_expr(index, x) => { x.num_locals() }
          ExprSymbol::Symbol_const(_) => { 0 }
        }
      }
    }
  )"));
}

TEST(ExprEmit, HostFunctionsAndAValueTypeOutsideTheTable) {
  Expansion e = expand_json(one_module(R"(
    {"export": "_", "name": "obj_cmp", "args": [{"name": "a", "type": "Val"},
      {"name": "b", "type": "Val"}], "return": "i64"},
    {"export": "0", "name": "get_ledger_sequence", "args": [], "return": "i64"}
  )"));
  // A host function without arguments keeps its empty parentheses. variant_names depends on this,
  // since it recognises a variant by the group after its name.
  EXPECT_TRUE(tokens_match(e.item("enum Expri64"), R"(
    #[derive(Arbitrary, Clone, Debug)]
    pub enum Expri64 {
      obj_cmp(Box<ExprVal>, Box<ExprVal>), get_ledger_sequence(),
      existing_or_sub_expr(u8, Box<Expri64>), i64_const(i64)
    }
  )"));
  // For a host call the arguments are emitted first, from left to right, then the call is made and
  // its result goes into a new local. That local is the `+ 1` in num_locals: obj_cmp with two
  // constants needs 0 + 0 + 1 = 1, and a call without arguments needs just 1.
  EXPECT_TRUE(tokens_match(e.item("impl Expri64"), R"(
    impl crate::Emit for Expri64 {
      fn emit(&self, _func_emitter: &mut crate::FuncEmitter) -> crate::Operand {
        match self {
          Expri64::obj_cmp(a, b) => {
            let a = a.emit(_func_emitter);
            let b = b.emit(_func_emitter);
            _func_emitter.obj_cmp(a, b);
            _func_emitter.alloc_and_store_local("i64").into()
          }
          Expri64::get_ledger_sequence() => {
            _func_emitter.get_ledger_sequence();
            _func_emitter.alloc_and_store_local("i64").into()
          }
          Expri64::existing_or_sub_expr(index, x) => {
            _func_emitter.maybe_choose_local("i64", *index)
              .map(|x| x.into())
              .unwrap_or_else(|| x.emit(_func_emitter))
          }
          Expri64::i64_const(x) => { i64::from(x.clone()).into() }
        }
      }
      fn num_locals(&self) -> u32 {
        match self {
          Expri64::obj_cmp(a, b) => { a.num_locals() + b.num_locals() + 1 }
          Expri64::get_ledger_sequence() => { 1 }
          Expri64::existing_or_sub_expr(index, x) => { x.num_locals() }
          Expri64::i64_const(_) => { 0 }
        }
      }
    }
  )"));
  // The enums all come before the implementations, both in key order, and
  // i64 (lower case) sorts after every table type.
  std::vector<std::string> labels = e.labels();
  // The i64 entry makes 30 types, so there are 2 + 30 + 30 = 62 items. The enums fill indexes 2 to
  // 31 and the implementations 32 to 61, which is where the offsets below come from.
  ASSERT_EQ(labels.size(), 2u + 2 * 30);
  EXPECT_EQ(labels[2 + 29], "enum Expri64");
  EXPECT_EQ(labels[2 + 30], "impl ExprAddressObject");
  EXPECT_EQ(labels.back(), "impl Expri64");
}

TEST(ExprEmit, HostFunctionsNamedLikeMadeForms) {
  // Classified by name and argument count: a one-argument "_const" function
  // is a constant of its return type, a two-argument existing_or_sub_expr
  // reuses a local, and a function named like a subtype form is emitted as
  // one. With the wrong arity they are ordinary host functions.
  Expansion e = expand_json(one_module(R"(
    {"export": "_", "name": "magic_const", "args": [{"name": "n", "type": "u32"}],
     "return": "U64Val"},
    {"export": "0", "name": "existing_or_sub_expr", "args": [{"name": "slot", "type": "u32"},
      {"name": "fallback", "type": "U64Object"}], "return": "U64Val"},
    {"export": "1", "name": "sub_Bool", "args": [{"name": "flag", "type": "Bool"}],
     "return": "U64Val"},
    {"export": "2", "name": "pair_const", "args": [{"name": "a", "type": "U32Val"},
      {"name": "b", "type": "U32Val"}], "return": "U64Val"}
  )"));
  // The host function's variant takes its field types from the description, u32 and ExprU64Object,
  // while the made form at the end has the fixed u8 and its own type. U64Val has no constant form,
  // so nothing follows that.
  EXPECT_TRUE(tokens_match(e.item("enum ExprU64Val"), R"(
    #[derive(Arbitrary, Clone, Debug)]
    pub enum ExprU64Val {
      magic_const(u32), existing_or_sub_expr(u32, Box<ExprU64Object>),
      sub_Bool(Box<ExprBool>), pair_const(Box<ExprU32Val>, Box<ExprU32Val>),
      sub_U64Object(Box<ExprU64Object>), existing_or_sub_expr(u8, Box<ExprU64Val>)
    }
  )"));
  // The arms use the argument names of the description: `slot` and `fallback` for the host
  // function, `index` and `x` for the made form. magic_const converts its value to the return
  // type, U64Val, and not to a type read from its name. pair_const ends in "_const" but has two
  // arguments, so it becomes an ordinary call with a stored result.
  EXPECT_TRUE(tokens_match(e.item("impl ExprU64Val"), R"(
    impl crate::Emit for ExprU64Val {
      fn emit(&self, _func_emitter: &mut crate::FuncEmitter) -> crate::Operand {
        match self {
          ExprU64Val::magic_const(n) => { U64Val::from(n.clone()).into() }
          ExprU64Val::existing_or_sub_expr(slot, fallback) => {
            _func_emitter.maybe_choose_local("U64Val", *slot)
              .map(|x| x.into())
              .unwrap_or_else(|| fallback.emit(_func_emitter))
          }
          ExprU64Val::sub_Bool(x) => x.emit(_func_emitter),
          ExprU64Val::pair_const(a, b) => {
            let a = a.emit(_func_emitter);
            let b = b.emit(_func_emitter);
            _func_emitter.pair_const(a, b);
            _func_emitter.alloc_and_store_local("U64Val").into()
          }
          ExprU64Val::sub_U64Object(x) => x.emit(_func_emitter),
          ExprU64Val::existing_or_sub_expr(index, x) => {
            _func_emitter.maybe_choose_local("U64Val", *index)
              .map(|x| x.into())
              .unwrap_or_else(|| x.emit(_func_emitter))
          }
        }
      }
      fn num_locals(&self) -> u32 {
        match self {
          ExprU64Val::magic_const(_) => { 0 }
          ExprU64Val::existing_or_sub_expr(slot, fallback) => { fallback.num_locals() }
          ExprU64Val::sub_Bool(flag) => { flag.num_locals() }
          ExprU64Val::pair_const(a, b) => { a.num_locals() + b.num_locals() + 1 }
          ExprU64Val::sub_U64Object(sub) => { sub.num_locals() }
          ExprU64Val::existing_or_sub_expr(index, x) => { x.num_locals() }
        }
      }
    }
  )"));
}

TEST(ExprEmit, SubtypeNamedHostFunctionWithoutArgumentsStillEmits) {
  // The "(x)" emit arm does not fit a field-less variant, so the invoking
  // package's compiler rejects it; the generator itself must not fail or
  // read a missing argument.
  Expansion e = expand_json(
      one_module(R"({"export": "_", "name": "sub_Void", "args": [], "return": "U32Val"})"));
  // A subtype form is recognised by name alone, without the argument count that the other two
  // kinds need. The emit arm therefore has its fixed `(x)`, whereas num_locals lists the real
  // arguments, of which there are none. Its result is 0 and not 1, because the function isn't
  // treated as a host call that stores a result.
  EXPECT_TRUE(tokens_match(e.item("impl ExprU32Val"), R"(
    impl crate::Emit for ExprU32Val {
      fn emit(&self, _func_emitter: &mut crate::FuncEmitter) -> crate::Operand {
        match self {
          ExprU32Val::sub_Void(x) => x.emit(_func_emitter),
          ExprU32Val::existing_or_sub_expr(index, x) => {
            _func_emitter.maybe_choose_local("U32Val", *index)
              .map(|x| x.into())
              .unwrap_or_else(|| x.emit(_func_emitter))
          }
          ExprU32Val::U32Val_const(x) => { U32Val::from(x.clone()).into() }
        }
      }
      fn num_locals(&self) -> u32 {
        match self {
          ExprU32Val::sub_Void() => { 0 }
          ExprU32Val::existing_or_sub_expr(index, x) => { x.num_locals() }
          ExprU32Val::U32Val_const(_) => { 0 }
        }
      }
    }
  )"));
}

TEST(ExprEmit, FormsKeepOneOrderAcrossVariantsAndArms) {
  // Two modules; the later module's function comes after the earlier one's
  // whatever the names, and a name repeated across modules stays twice.
  Expansion e = expand_json(R"({"modules": [
    {"name": "a", "export": "a", "functions": [
      {"export": "_", "name": "zz_last_by_name", "args": [], "return": "Val"},
      {"export": "0", "name": "shared", "args": [], "return": "Val"}]},
    {"name": "b", "export": "b", "functions": []},
    {"name": "c", "export": "c", "functions": [
      {"export": "_", "name": "aa_first_by_name", "args": [], "return": "Val"},
      {"export": "0", "name": "shared", "args": [], "return": "Val"}]}
  ]})");
  // "shared" is expected twice, and neither the functions nor the modules are sorted by name.
  // Module "b" has no functions and must leave no trace in the order.
  std::vector<std::string> expected = {"zz_last_by_name", "shared", "aa_first_by_name", "shared"};
  const TokenStream& en = e.item("enum ExprVal");
  const TokenStream& im = e.item("impl ExprVal");
  std::vector<std::string> variants = variant_names(en);
  // Four host functions, 19 subtype forms and one existing_or_sub_expr make 24. The assertion has
  // to be fatal, since the lines below index up to 22 and take begin() + 4.
  ASSERT_EQ(variants.size(), 4u + 19 + 1);
  EXPECT_EQ(std::vector<std::string>(variants.begin(), variants.begin() + 4), expected);
  EXPECT_EQ(variants[4], "sub_Bool");
  // The subtype forms take indexes 4 to 22, because 4 + 19 - 1 = 22, and the last variant sits at
  // 23.
  EXPECT_EQ(variants[22], "sub_AddressObject");
  EXPECT_EQ(variants.back(), "existing_or_sub_expr");
  // The enum, `emit` and `num_locals` must go through the forms in the same order. Comparing whole
  // lists also catches an arm that is missing or doubled.
  EXPECT_EQ(arm_variants(im, 0), variants);
  EXPECT_EQ(arm_variants(im, 1), variants);
}

TEST(ExprEmit, ModuleExportDocsAndBoundsDoNotShowInTheOutput) {
  // The call goes through the emitter method named after the function; the
  // module, the export names, docs and protocol bounds are not emitted.
  auto print = [](std::string_view json) {
    // An error becomes text that starts with "error: ", so a failed run shows its message in the
    // comparison below.
    Result<TokenStream> r = testing_support::run_generator(synth_wasm_expr_type::generate, json);
    return r ? print_compact(r.value()) : "error: " + r.error().message;
  };
  std::string plain = print(R"({"modules": [{"name": "m", "export": "m", "functions": [
    {"export": "_", "name": "f", "args": [{"name": "v", "type": "U32Val"}], "return": "Val"}]}]})");
  // The function's name, argument and return type are the same as in the plain description; the
  // module's names and the optional fields are what differ.
  std::string decorated = print(R"({"modules": [{"name": "ledger", "export": "l", "functions": [
    {"export": "9", "name": "f", "args": [{"name": "v", "type": "U32Val"}], "return": "Val",
     "docs": "", "max_supported_protocol": 19}]}]})");
  EXPECT_EQ(plain, decorated);
  EXPECT_EQ(plain.find("ledger"), std::string::npos);
}

TEST(ExprEmit, InvalidIdentifiersPanicWithTheCompilersWording) {
  // The JSON is a std::string because one_module builds it when the test runs; a const char* into
  // that temporary would dangle.
  struct Case {
    const char* what;
    std::string json;
    const char* message;
  };
  // Each message quotes the exact text that was turned into an identifier. "ExprMy Type" shows
  // that a bad type name is caught once the enum prefix is on it. "u-8" has no prefix because a
  // constant form writes its argument type as it stands, and ExprVal, which holds that form, sorts
  // ahead of the entry for "u-8" itself.
  const Case cases[] = {
      {"function name starting with a digit",
       one_module(R"({"export": "_", "name": "1x", "args": [], "return": "Val"})"),
       "`\"1x\"` is not a valid identifier"},
      {"argument name with a dash",
       one_module(R"({"export": "_", "name": "f", "args": [{"name": "a-b", "type": "Val"}],
                      "return": "Val"})"),
       "`\"a-b\"` is not a valid identifier"},
      {"type name with a space, seen through its enum name",
       one_module(R"({"export": "_", "name": "f", "args": [], "return": "My Type"})"),
       "`\"ExprMy Type\"` is not a valid identifier"},
      {"constant type of a host constant form",
       one_module(R"({"export": "_", "name": "k_const", "args": [{"name": "v", "type": "u-8"}],
                      "return": "Val"})"),
       "`\"u-8\"` is not a valid identifier"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A bad identifier is expected as a thrown Panic and not as an error Result, so the returned
    // value is discarded and reaching the next statement counts as a failure. An exception of
    // another type isn't caught here and fails the test through gtest.
    try {
      (void)testing_support::run_generator(synth_wasm_expr_type::generate, c.json);
      ADD_FAILURE() << "no panic";
    } catch (const Panic& p) {
      EXPECT_STREQ(p.what(), c.message);
    }
  }
}

TEST(ExprEmit, LoaderErrorsComeBackUnchanged) {
  TempDir dir;
  // The text stops inside the modules array, so the file can be read but not parsed. The second
  // path is never written, which covers a failure to read.
  const std::string malformed = dir.write("bad.json", R"({"modules": [)");
  const std::string missing = (dir.path() / "missing.json").string();
  for (const std::string& path : {malformed, missing}) {
    SCOPED_TRACE(path);
    // The macro input and the direct load get the same path and the same span, so the two errors
    // can be compared as whole token streams.
    const TokenStream input = testing_support::path_literal_input(path, Span{42});
    Result<Root> direct = load_root(PathLiteral{path, Span{42}});
    ASSERT_FALSE(direct.ok());
    // This goes through expand(), the entry point that picks a generator by macro id, and expects
    // the loader's error as the entire output, with nothing added or reworded.
    EXPECT_EQ(expand(MacroId::generate_synth_wasm_expr_type, input).output,
              direct.error().to_compile_error());
  }
  Result<Root> r = load_root(PathLiteral{missing, Span{1}});
  ASSERT_FALSE(r.ok());
  // rfind with position 0 can match only at the start, so this is a prefix test. The text after
  // the colon is left open, and the full message is printed if the check fails.
  EXPECT_EQ(r.error().message.rfind("error reading file '" + missing + "': ", 0), 0u)
      << r.error().message;
}

}  // namespace
}  // namespace hostgen
