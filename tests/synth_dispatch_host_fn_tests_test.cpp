// The dispatch-test generators: module builders, wrong-argument-type tests,
// invalid-object-handle tests, and the macro that joins them.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "generators.h"
#include "host_test.h"
#include "hostgen.h"
#include "synth_dispatch_host_fn_tests/invalid_handle_tests.h"
#include "synth_dispatch_host_fn_tests/protocol.h"
#include "synth_dispatch_host_fn_tests/wrong_type_tests.h"
#include "test_support.h"
#include "tokens/literal.h"
#include "tokens/printer.h"
#include "tokens/rust_writer.h"

namespace hostgen::synth_dispatch_host_fn_tests {
namespace {

using testing_support::literal_for;
using testing_support::load_root;
using testing_support::TempDir;
using testing_support::tokens_match;

using testing_support::DescriptionGenerator;
using Generator = DescriptionGenerator;

// Description building: a function's arguments are named a0, a1, ... after
// their types; `extra` adds members such as protocol bounds.
using testing_support::description_json;
using testing_support::function_json;
using testing_support::module_json;

// Runs a generator over a description held in memory, failing the test on a
// generator error.
TokenStream run(Generator generator, const std::string& json) {
  return testing_support::generate_ok(generator, json);
}

// The functions of an output, by name, with their body groups.
struct EmittedFn {
  std::string name;
  // The tokens between the braces, without the group itself. It stays empty when no brace group
  // follows the name.
  TokenStream body;
};
// Scans the top level only, so an `fn` inside a body or another group is not reported. Functions
// come back in output order and repeated names are kept, which lets tests check both the order and
// the repeats.
std::vector<EmittedFn> functions_of(const TokenStream& out) {
  std::vector<EmittedFn> fns;
  // Written as i + 1 < size rather than i < size - 1, since the unsigned subtraction would wrap on
  // an empty stream. The bound also guarantees that a token follows `fn` to be read as the name.
  for (std::size_t i = 0; i + 1 < out.size(); ++i) {
    if (!out[i].is_ident() || out[i].ident().text() != "fn") continue;
    EmittedFn f{out[i + 1].ident().text(), {}};
    // The search starts past the name and takes the first brace group. The argument list and the
    // `()` in `Result<(), HostError>` are parenthesis groups, so they are passed over.
    for (std::size_t j = i + 2; j < out.size(); ++j) {
      if (out[j].is_group() && out[j].group().delimiter() == Delimiter::Brace) {
        f.body = out[j].group().stream();
        // Resumes the outer scan after the body, so the tokens just examined are not looked at
        // again.
        i = j;
        break;
      }
    }
    fns.push_back(std::move(f));
  }
  return fns;
}

// Keeps order and repeats, so an expected list can name the same function twice.
std::vector<std::string> names_of(const TokenStream& out) {
  std::vector<std::string> names;
  for (const EmittedFn& f : functions_of(out)) names.push_back(f.name);
  return names;
}

// The wrong-type blocks of a test body: its top-level brace groups that
// start with `let` (the protocol gate's `{ return Ok(()); }` does not).
std::vector<TokenStream> blocks_of(const TokenStream& body) {
  std::vector<TokenStream> blocks;
  for (const TokenTree& t : body) {
    if (!t.is_group() || t.group().delimiter() != Delimiter::Brace) continue;
    const TokenStream& s = t.group().stream();
    // The emptiness test has to come first, because s[0] is read right after it. A block that
    // passes is copied, so the result does not depend on the body it was taken from.
    if (!s.empty() && s[0].is_ident() && s[0].ident().text() == "let") blocks.push_back(s);
  }
  return blocks;
}

// The contents of the first `vec![...]` in a stream, searched depth-first:
// the argument list.
const TokenStream* find_vec_args(const TokenStream& s) {
  // The macro call is three tokens: `vec` at i, `!` at i + 1 and the bracket group at i + 2. The
  // size check comes before the group is read, so a trailing `vec` is no match. The result points
  // into the searched stream and is valid only while that stream lives; it is null when nothing
  // matches.
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i].is_ident() && s[i].ident().text() == "vec" && i + 2 < s.size() &&
        s[i + 2].is_group()) {
      return &s[i + 2].group().stream();
    }
    if (s[i].is_group()) {
      // Descends before moving on to the next token, so a `vec!` nested in an earlier group wins
      // over one that stands later at this level. This finds the list inside
      // `HostVec::from_vec(vec![...])`.
      if (const TokenStream* found = find_vec_args(s[i].group().stream())) return found;
    }
  }
  return nullptr;
}
// Returns a copy, so the caller may pass a temporary. When there is no `vec!` the test is marked
// failed but goes on with an empty stream, so callers that index the result must check that it is
// not empty.
TokenStream first_vec_args(const TokenStream& s) {
  if (const TokenStream* found = find_vec_args(s)) return *found;
  ADD_FAILURE() << "no vec![...] in " << print_compact(s);
  return {};
}

// ---------------------------------------------------------------------------
// Protocol range and builder names

TEST(DispatchProtocol, RangePredicateTable) {
  // An absent bound leaves its side open. The rows sit just around 21, the supported version: 21
  // as minimum or maximum is in range, 22 as minimum and 20 as maximum are not.
  struct Case {
    std::optional<std::uint32_t> min, max;
    bool in_range;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, true},  // open on both sides
      {21, std::nullopt, true},            // the minimum may equal the current version
      {22, std::nullopt, false},           // introduced after it
      {std::nullopt, 21, true},            // the maximum may equal it
      {std::nullopt, 20, false},           // withdrawn before it
      {0, 30, true},
      {21, 21, true},
      {22, 30, false},
      {0, 20, false},
  };
  for (const Case& c : cases) {
    Function f;
    f.min_supported_protocol = c.min;
    f.max_supported_protocol = c.max;
    // The 999 appears only in the failure message, where it marks an absent bound; the function
    // under test receives the optional values as they are.
    EXPECT_EQ(check_function_protocol_is_in_range(f), c.in_range)
        << "min " << c.min.value_or(999) << " max " << c.max.value_or(999);
  }
  // The table's rows are chosen around this version, and the default upper gate in the expected
  // texts below is 21u32. When the constant changes, this line fails and shows that those rows and
  // texts have to move with it.
  EXPECT_EQ(kSupportedProtocolVersion, 21u);
}

TEST(DispatchProtocol, BuilderIdentUsesTheNameNotTheExport) {
  // The name and the export differ on purpose: using the export would give
  // `wasm_module_calling_3`, a valid identifier that only the text comparison would catch.
  Function f;
  f.name = "vec_len";
  f.export_ = "3";
  Ident id = builder_ident(f);
  EXPECT_EQ(id.text(), "wasm_module_calling_vec_len");
  EXPECT_FALSE(id.is_raw());
  EXPECT_EQ(id.span(), Span::call_site());
  // The prefix is joined to the name before the check, but a hyphen is not allowed anywhere in an
  // identifier, so the joined name is still refused.
  EXPECT_THROW(builder_ident("a-b"), Panic);
}

// The builder's name as a fill writes the identifier builder_ident makes,
// and panics on a name that is none, writing nothing.
TEST(DispatchProtocol, BuilderFillWritesTheBuilderIdent) {
  std::string text;
  RustWriter writer(text);
  // The text is read right after the fill has run, without finish, so the fill must have put the
  // whole name in the buffer by the time it returns.
  builder("vec_len")(writer);
  EXPECT_EQ(text, "wasm_module_calling_vec_len");
  // Compares whole identifiers after lexing the text back, so the fill and builder_ident cannot
  // drift apart in how they form the name.
  EXPECT_EQ(testing_support::lex_ok(text)[0].ident(), builder_ident("vec_len"));

  // Uses the same writer again, so that text left over from the failed call would show up after
  // the first name. The next line would catch even a bare `wasm_module_calling_` prefix.
  EXPECT_THROW(builder("a-b")(writer), Panic);
  EXPECT_EQ(text, "wasm_module_calling_vec_len");
}

// ---------------------------------------------------------------------------
// Module builders

TEST(DispatchModuleBuilders, OneBuilderPerFunctionInDescriptionOrder) {
  // The out-of-range function still gets its builder; the second module's
  // builder comes after all of the first's.
  const std::string json = description_json({
      module_json("context", "x",
                  {function_json("ping", {}),
                   function_json("add", {"U32Val", "U64Val"}, R"("min_supported_protocol": 22)")}),
      module_json("vec", "v", {R"({"export": "4", "name": "vlen", "args": [{"name": "v",
           "type": "VecObject"}], "return": "U32Val"})"}),
  });
  // Only the number of arguments shapes a builder, not their types: ping gives 0u32, add 2u32 and
  // vlen 1u32, each in the import, the function and the loop. The import uses the module's export
  // and the function's export, as in "v" and "4" for vlen, while the builder's own name comes from
  // the function's name. add needs protocol 22 and is still present.
  EXPECT_TRUE(tokens_match(run(generate_wasm_module_calling_host_functions, json), R"(
    fn wasm_module_calling_ping() -> Vec<u8> {
        let mut me = ModEmitter::default_with_test_protocol();
        let f0 = me.import_func("x", "_", Arity(0u32));
        let mut fe = me.func(Arity(0u32), 0);
        for i in 0..0u32 { fe.push(Operand::Local(LocalRef(i))); }
        fe.call_func(f0);
        fe.drop();
        fe.push(Symbol::try_from_small_str("pass").unwrap());
        fe.finish_and_export("test").finish()
    }
    fn wasm_module_calling_add() -> Vec<u8> {
        let mut me = ModEmitter::default_with_test_protocol();
        let f0 = me.import_func("x", "_", Arity(2u32));
        let mut fe = me.func(Arity(2u32), 0);
        for i in 0..2u32 { fe.push(Operand::Local(LocalRef(i))); }
        fe.call_func(f0);
        fe.drop();
        fe.push(Symbol::try_from_small_str("pass").unwrap());
        fe.finish_and_export("test").finish()
    }
    fn wasm_module_calling_vlen() -> Vec<u8> {
        let mut me = ModEmitter::default_with_test_protocol();
        let f0 = me.import_func("v", "4", Arity(1u32));
        let mut fe = me.func(Arity(1u32), 0);
        for i in 0..1u32 { fe.push(Operand::Local(LocalRef(i))); }
        fe.call_func(f0);
        fe.drop();
        fe.push(Symbol::try_from_small_str("pass").unwrap());
        fe.finish_and_export("test").finish()
    }
  )"));
}

TEST(DispatchModuleBuilders, SameNameInTwoModulesGivesTwoBuildersOfThatName) {
  const std::string json = description_json({
      module_json("a", "a", {function_json("dup", {})}),
      module_json("b", "b", {function_json("dup", {"Bool"})}),
  });
  // Repeated names are neither merged nor numbered here. The two functions differ in arity, so
  // dropping one would lose a distinct builder.
  EXPECT_EQ(names_of(run(generate_wasm_module_calling_host_functions, json)),
            (std::vector<std::string>{"wasm_module_calling_dup", "wasm_module_calling_dup"}));
}

// ---------------------------------------------------------------------------
// What all three generators share: loader errors, invalid names, empty input

const std::pair<const char*, Generator> kGenerators[] = {
    {"builders", generate_wasm_module_calling_host_functions},
    {"wrong types", generate_hostfn_call_with_wrong_types},
    {"invalid handles", generate_hostfn_call_with_invalid_obj_handles},
};

TEST(DispatchGenerators, LoaderErrorsComeBackUnchangedFromEachGenerator) {
  TempDir dir;
  const std::string missing = (dir.path() / "missing.json").string();
  // The JSON stops inside the modules array, so the file can be read but not parsed. Together with
  // the missing path this covers a failure to open and a failure to parse.
  const std::string malformed = dir.write("bad.json", R"({"modules": [)");
  for (const std::string& path : {missing, malformed}) {
    // The expected error is loaded with the same span, 42, that the macro input carries, because
    // the comparison below covers spans as well as text.
    Result<Root> expected = load_root(literal_for(path, Span{42}));
    ASSERT_FALSE(expected.ok());
    const TokenStream input = testing_support::path_literal_input(path, Span{42});
    TokenStream three;
    // The macro joins three sections and each one reports the load error in its own place, so the
    // same compile error is expected three times in a row.
    for (int i = 0; i < 3; ++i) three.append(expected.error().to_compile_error());
    EXPECT_EQ(expand(MacroId::generate_synth_dispatch_host_fn_tests, input).output, three) << path;
  }
}

TEST(DispatchGenerators, InvalidIdentifierIsAPanicWithTheCompilersWording) {
  struct Case {
    const char* why;
    Generator generator;
    std::string json;
    std::string message;
  };
  // A message quotes the complete identifier that was attempted:
  // `invalid_object_handle_a-b_arg_0`, not just `a-b`. Types get no prefix, so "u-64" and
  // "Vec-Object" are quoted as they stand.
  const Case cases[] = {
      // The prefix makes "1x" valid, but nothing makes a hyphen valid.
      {"builder name", generate_wasm_module_calling_host_functions,
       description_json({module_json("m", "m", {function_json("a-b", {})})}),
       "`\"wasm_module_calling_a-b\"` is not a valid identifier"},
      {"wrong-type test name", generate_hostfn_call_with_wrong_types,
       description_json({module_json("m", "m", {function_json("a-b", {"Bool"})})}),
       "`\"dispatch_with_wrong_arg_type_a-b\"` is not a valid identifier"},
      // A type outside the hierarchy still lands in the carrier's arguments.
      {"argument type beside the carried one", generate_hostfn_call_with_wrong_types,
       description_json({module_json("m", "m", {function_json("f", {"Bool", "u-64"})})}),
       "`\"u-64\"` is not a valid identifier"},
      {"invalid-handle test name", generate_hostfn_call_with_invalid_obj_handles,
       description_json({module_json("m", "m", {function_json("a-b", {"VecObject"})})}),
       "`\"invalid_object_handle_a-b_arg_0\"` is not a valid identifier"},
      {"object type", generate_hostfn_call_with_invalid_obj_handles,
       description_json({module_json("m", "m", {function_json("f", {"Vec-Object"})})}),
       "`\"Vec-Object\"` is not a valid identifier"},
  };
  for (const Case& c : cases) {
    try {
      (void)testing_support::run_generator(c.generator, c.json);
      // Reached only when the generator returns normally. Just Panic is caught, so an exception of
      // another type leaves the loop and fails the test through the framework.
      ADD_FAILURE() << c.why << ": no panic";
    } catch (const Panic& p) {
      // The whole message is compared, so a generator run directly on a description must give the
      // bare wording, with no place in a file added after it.
      EXPECT_EQ(std::string(p.what()), c.message) << c.why;
    }
  }
}

TEST(DispatchGenerators, DescriptionWithoutInRangeFunctions) {
  // Three ways to have nothing in range: no modules, a module without functions, and a function
  // that starts at protocol 22, one above the supported 21.
  const std::string descriptions[] = {
      description_json({}),
      description_json({module_json("m", "m", {})}),
      description_json({module_json(
          "m", "m", {function_json("late", {"VecObject"}, R"("min_supported_protocol": 22)")})}),
  };
  // The fixed tests do not depend on the description, so they are the whole output of the
  // invalid-handle generator when no function qualifies.
  const TokenStream special_cases =
      testing_support::written(emit_invalid_obj_call_for_special_cases);
  for (const std::string& json : descriptions) {
    EXPECT_TRUE(run(generate_hostfn_call_with_wrong_types, json).empty()) << json;
    EXPECT_EQ(run(generate_hostfn_call_with_invalid_obj_handles, json), special_cases) << json;
  }
  // Builders are checked only for the first two descriptions. The third has a function, and a
  // function out of range still gets its builder, so its output is not empty.
  EXPECT_TRUE(run(generate_wasm_module_calling_host_functions, descriptions[0]).empty());
  EXPECT_TRUE(run(generate_wasm_module_calling_host_functions, descriptions[1]).empty());
}

// ---------------------------------------------------------------------------
// Wrong-argument-type tests

TEST(DispatchWrongTypes, DfsAddsEverythingReachableButTheStart) {
  // From "a" the walk reaches "b" and "c", then "d" through "b" and "e" through "d". "c" and "e"
  // have no entry of their own, which ends the walk there.
  const RelationMap relation = {
      {"a", {"b", "c"}},
      {"b", {"d"}},
      {"d", {"e"}},
  };
  NameSet out;
  dfs(relation, "a", out);
  EXPECT_EQ(out, (NameSet{"b", "c", "d", "e"}));
  // The set starts with a member, which shows that dfs adds to what the caller passes and does not
  // clear it first.
  NameSet leaf{"kept"};
  dfs(relation, "e", leaf);  // no entry: nothing added
  EXPECT_EQ(leaf, NameSet{"kept"});
}

TEST(DispatchWrongTypes, ValCarrierGivesATestWithoutBlocks) {
  const std::string json = description_json({module_json(
      "m", "m",
      {function_json("put", {"Val"},
                     R"("min_supported_protocol": 20, "max_supported_protocol": 25)")})});
  // Every type of the hierarchy is related to Val, so no wrong type is left to try and the body
  // goes straight from the registration to `Ok(())`. The gate prints the bounds of the description
  // as given: the maximum stays 25u32 although the supported version is 21.
  EXPECT_TRUE(tokens_match(run(generate_hostfn_call_with_wrong_types, json), R"(
    #[test]
    fn dispatch_with_wrong_arg_type_put() -> Result<(), HostError> {
        let wasm = wasm_module_calling_put();
        let host = observe_host!(Host::test_host_with_recording_footprint());
        host.as_budget().reset_unlimited()?;
        let proto = host.get_ledger_protocol_version()?;
        if proto < 20u32 || proto > 25u32 { return Ok(()); }
        let contract_id_obj = host.register_test_contract_wasm(wasm.as_slice());
        Ok(())
    }
  )"));
}

// The hierarchy's 37 names in byte-wise order.
const std::vector<std::string> kTypeSet = {
    "AddressObject",
    "Bool",
    "BytesObject",
    "DurationObject",
    "DurationSmall",
    "DurationVal",
    "Error",
    "I128Object",
    "I128Small",
    "I128Val",
    "I256Object",
    "I256Small",
    "I256Val",
    "I32Val",
    "I64Object",
    "I64Small",
    "MapObject",
    "StringObject",
    "Symbol",
    "SymbolObject",
    "SymbolSmall",
    "TimepointObject",
    "TimepointSmall",
    "TimepointVal",
    "U128Object",
    "U128Small",
    "U128Val",
    "U256Object",
    "U256Small",
    "U256Val",
    "U32Val",
    "U64Object",
    "U64Small",
    "U64Val",
    "Val",
    "VecObject",
    "Void",
};

TEST(DispatchWrongTypes, WrongTypesByKindOfType) {
  // For each type, the hierarchy's names split into relatives, which must not be tried, and wrong
  // types, each of which must get one block in the generated test.
  struct Case {
    std::string type;
    std::set<std::string> compatible;  // the type itself and its relatives
    // How many wrong types remain, which is 37 less the size of the compatible set: 37 - 4 = 33
    // for Symbol, 37 - 3 = 34 for U64Small, 37 - 2 = 35 for U32Val and 0 for Val. It is written
    // out so that a slip in a row's compatible set is noticed before the generator is blamed.
    std::size_t count;
  };
  const Case cases[] = {
      // Every type is related to Val: no wrong type.
      {"Val", {kTypeSet.begin(), kTypeSet.end()}, 0},
      // A wrapper: its small and object forms are below it, Val above.
      {"Symbol", {"Symbol", "SymbolSmall", "SymbolObject", "Val"}, 33},
      {"I256Val", {"I256Val", "I256Small", "I256Object", "Val"}, 33},
      {"TimepointVal", {"TimepointVal", "TimepointSmall", "TimepointObject", "Val"}, 33},
      {"U64Val", {"U64Val", "U64Small", "U64Object", "Val"}, 33},
      {"U128Val", {"U128Val", "U128Small", "U128Object", "Val"}, 33},
      {"I128Val", {"I128Val", "I128Small", "I128Object", "Val"}, 33},
      {"U256Val", {"U256Val", "U256Small", "U256Object", "Val"}, 33},
      {"DurationVal", {"DurationVal", "DurationSmall", "DurationObject", "Val"}, 33},
      // A small or object form: its wrapper and Val above it.
      {"U64Small", {"U64Small", "U64Val", "Val"}, 34},
      {"DurationObject", {"DurationObject", "DurationVal", "Val"}, 34},
      {"SymbolSmall", {"SymbolSmall", "Symbol", "Val"}, 34},
      {"SymbolObject", {"SymbolObject", "Symbol", "Val"}, 34},
      {"U64Object", {"U64Object", "U64Val", "Val"}, 34},
      {"U128Small", {"U128Small", "U128Val", "Val"}, 34},
      {"U128Object", {"U128Object", "U128Val", "Val"}, 34},
      {"I128Small", {"I128Small", "I128Val", "Val"}, 34},
      {"I128Object", {"I128Object", "I128Val", "Val"}, 34},
      {"U256Small", {"U256Small", "U256Val", "Val"}, 34},
      {"U256Object", {"U256Object", "U256Val", "Val"}, 34},
      {"I256Small", {"I256Small", "I256Val", "Val"}, 34},
      {"I256Object", {"I256Object", "I256Val", "Val"}, 34},
      {"DurationSmall", {"DurationSmall", "DurationVal", "Val"}, 34},
      {"TimepointSmall", {"TimepointSmall", "TimepointVal", "Val"}, 34},
      {"TimepointObject", {"TimepointObject", "TimepointVal", "Val"}, 34},
      // No wrapper: only Val is related.
      {"I64Small", {"I64Small", "Val"}, 35},
      {"U32Val", {"U32Val", "Val"}, 35},
      {"VecObject", {"VecObject", "Val"}, 35},
      {"Bool", {"Bool", "Val"}, 35},
      {"Void", {"Void", "Val"}, 35},
      {"Error", {"Error", "Val"}, 35},
      {"I32Val", {"I32Val", "Val"}, 35},
      {"I64Object", {"I64Object", "Val"}, 35},
      {"BytesObject", {"BytesObject", "Val"}, 35},
      {"StringObject", {"StringObject", "Val"}, 35},
      {"MapObject", {"MapObject", "Val"}, 35},
      {"AddressObject", {"AddressObject", "Val"}, 35},
  };
  // One row per type of the hierarchy.
  std::set<std::string> covered;
  for (const Case& c : cases) covered.insert(c.type);
  // Compares the rows with kTypeSet in both directions: a type added to the list without a row
  // fails here, and so does a row whose type is not in the list.
  EXPECT_EQ(covered, std::set<std::string>(kTypeSet.begin(), kTypeSet.end()));
  for (const Case& c : cases) {
    // The function takes a single argument, so it carries exactly one type and gives exactly one
    // test. The replaced argument is then the first token of each list.
    const std::string json =
        description_json({module_json("m", "m", {function_json("take", {c.type})})});
    const auto tests = functions_of(run(generate_hostfn_call_with_wrong_types, json));
    ASSERT_EQ(tests.size(), 1u) << c.type;
    std::vector<std::string> expected;
    // Walks kTypeSet in its byte-wise order, so the final comparison of vectors checks the order
    // of the blocks as well as their contents.
    for (const std::string& name : kTypeSet) {
      if (c.compatible.count(name) == 0) expected.push_back(name);
    }
    ASSERT_EQ(expected.size(), c.count) << c.type;
    std::vector<std::string> actual;
    // One block stands for one wrong type. For Val there are no blocks, the loop does not run, and
    // two empty vectors are compared.
    for (const TokenStream& block : blocks_of(tests[0].body)) {
      const TokenStream args = first_vec_args(block);
      // first_vec_args gives an empty stream when it finds nothing, so this check has to come
      // before args[0].
      ASSERT_FALSE(args.empty());
      actual.push_back(args[0].ident().text());
    }
    EXPECT_EQ(actual, expected) << c.type;
  }
}

TEST(DispatchWrongTypes, OnlyTheCarrierPositionVaries) {
  // Two U32Val arguments: the first is the carrier position, the second keeps
  // its own type in every block.
  const std::string json =
      description_json({module_json("m", "m", {function_json("two", {"U32Val", "U32Val"})})});
  const auto tests = functions_of(run(generate_hostfn_call_with_wrong_types, json));
  ASSERT_EQ(tests.size(), 1u);
  const auto blocks = blocks_of(tests[0].body);
  // 37 types less U32Val itself and Val, its only relative, leave 35 blocks.
  ASSERT_EQ(blocks.size(), 35u);
  // AddressObject is the first name in byte order. The whole block is spelled out once here; the
  // checks after it look only at the argument list.
  EXPECT_TRUE(tokens_match(blocks.front(), R"(
    let args = HostVec::from_vec(vec![AddressObject::test_val(), U32Val::test_val()])?;
    let args = host.add_host_object(args)?;
    let res = host.call(contract_id_obj, Symbol::try_from_small_str("test")?, args,);
    assert!(HostError::result_matches_err(res, (ScErrorType::Value, ScErrorCode::InvalidInput)));
  )"));
  EXPECT_TRUE(tokens_match(first_vec_args(blocks[1]), "Bool::test_val(), U32Val::test_val()"));
  // Void is the last name in byte order. The second argument is still U32Val, as in the first
  // block.
  EXPECT_TRUE(tokens_match(first_vec_args(blocks.back()), "Void::test_val(), U32Val::test_val()"));
  // The default gate: 0 up to the current version.
  EXPECT_TRUE(tokens_match(
      tests[0].body, R"(
    let wasm = wasm_module_calling_two();
    let host = observe_host!(Host::test_host_with_recording_footprint());
    host.as_budget().reset_unlimited()?;
    let proto = host.get_ledger_protocol_version()?;
    if proto < 0u32 || proto > 21u32 { return Ok(()); }
    let contract_id_obj = host.register_test_contract_wasm(wasm.as_slice());
  )" + [&] {
        // The expected body is put together from the blocks just taken out of the real one, so
        // their contents are compared with themselves here. What this checks is the frame: the
        // setup and the gate come first, the blocks follow one another with nothing in between,
        // and `Ok(())` ends the body. The contents were checked above, in part.
        std::string blocks_text;
        for (const TokenStream& b : blocks) blocks_text += "{" + print_compact(b) + "}";
        return blocks_text;
      }() + "Ok(())"));
}

TEST(DispatchWrongTypes, CarrierChoiceAndTestOrder) {
  // - "I256Val" sorts before "I32Val", and tests follow type order, not
  //   description order.
  // - u64 is outside the hierarchy: no test, but it stays in the argument list.
  // - The out-of-range function comes first but never carries; the Bool test
  //   goes to the later in-range function, at its first Bool position.
  // - A type taken only out of range gets no test.
  const std::string json = description_json({
      module_json("first", "a",
                  {function_json("old", {"Bool", "Error"}, R"("max_supported_protocol": 20)"),
                   function_json("small", {"u64", "I32Val"})}),
      module_json("second", "b", {function_json("wide", {"I256Val", "Bool", "Bool"})}),
  });
  const auto tests = functions_of(run(generate_hostfn_call_with_wrong_types, json));
  // The three tests belong to Bool, I256Val and I32Val. Error is taken only by `old`, which ends
  // at protocol 20, and u64 is not in the hierarchy.
  ASSERT_EQ(tests.size(), 3u);
  // `wide` carries two types. Bool comes first in type order and takes the plain name, so the
  // I256Val test has to add its type to stay distinct.
  EXPECT_EQ(tests[0].name, "dispatch_with_wrong_arg_type_wide");  // Bool
  EXPECT_EQ(tests[1].name, "dispatch_with_wrong_arg_type_wide_I256Val");
  EXPECT_EQ(tests[2].name, "dispatch_with_wrong_arg_type_small");  // I32Val
  // In the Bool test only position 1 changes, the first Bool of `wide`. Its first wrong type is
  // AddressObject, and the second Bool keeps its own type.
  EXPECT_TRUE(tokens_match(first_vec_args(blocks_of(tests[0].body)[0]),
                           "I256Val::test_val(), AddressObject::test_val(), Bool::test_val()"));
  // The same function, now carrying I256Val: position 0 changes and both Bool arguments stay as
  // they are.
  EXPECT_TRUE(tokens_match(first_vec_args(blocks_of(tests[1].body)[0]),
                           "AddressObject::test_val(), Bool::test_val(), Bool::test_val()"));
  // u64 is at position 0 but cannot be carried, so the changed position is 1.
  EXPECT_TRUE(tokens_match(first_vec_args(blocks_of(tests[2].body)[0]),
                           "u64::test_val(), AddressObject::test_val()"));
}

TEST(DispatchWrongTypes, TestNamesOfACarrierOfSeveralTypes) {
  // `pair` carries U32Val and VecObject: the first in type order keeps the
  // plain name. `dup` in two modules are two functions carrying one type
  // each: their tests keep the same plain name, as the description asks.
  const std::string json = description_json({
      module_json("m", "m", {function_json("pair", {"VecObject", "U32Val", "VecObject"})}),
      module_json("n", "n", {function_json("dup", {"Bool"})}),
      module_json("o", "o", {function_json("dup", {"Error"})}),
  });
  // Tests follow type order across modules: Bool and Error sort before U32Val, so both `dup` tests
  // precede `pair` although module m comes first. VecObject appears twice in `pair` and still
  // gives only one test.
  EXPECT_EQ(names_of(run(generate_hostfn_call_with_wrong_types, json)),
            (std::vector<std::string>{
                "dispatch_with_wrong_arg_type_dup",             // Bool
                "dispatch_with_wrong_arg_type_dup",             // Error
                "dispatch_with_wrong_arg_type_pair",            // U32Val
                "dispatch_with_wrong_arg_type_pair_VecObject",  // VecObject
            }));
}

TEST(DispatchWrongTypes, DistinctFunctionNamesGiveDistinctTestNames) {
  // Covers names that clash because a type suffix of one function spells the name of another. The
  // tests must end up with different names whenever the functions have different names.
  struct Case {
    const char* why;
    std::string module;
    std::vector<std::string> names;  // the tests' names after the prefix, in order
  };
  // The last row traces every step. In type order, Bool gives `f_U32Val_VecObject` its plain name,
  // BytesObject gives `f`, and U32Val is the second test of `f`, so it becomes `f_U32Val`.
  // VecObject then belongs to the function `f_U32Val`: its plain name is taken, adding the type
  // gives `f_U32Val_VecObject`, which is taken too, and so `_2` is added.
  const Case cases[] = {
      {"f's second test and f_U32Val's first would share f_U32Val: the later takes its type",
       module_json("m", "m",
                   {function_json("f", {"BytesObject", "U32Val"}),
                    function_json("f_U32Val", {"VecObject"})}),
       {"f", "f_U32Val", "f_U32Val_VecObject"}},
      {"the colliding function first in the description: tests still go in type order",
       module_json("m", "m",
                   {function_json("f_U32Val", {"VecObject"}),
                    function_json("f", {"BytesObject", "U32Val"})}),
       {"f", "f_U32Val", "f_U32Val_VecObject"}},
      {"that name taken as well: then a number",
       module_json(
           "m", "m",
           {function_json("f", {"BytesObject", "U32Val"}), function_json("f_U32Val", {"VecObject"}),
            function_json("f_U32Val_VecObject", {"Bool"})}),
       {"f_U32Val_VecObject", "f", "f_U32Val", "f_U32Val_VecObject_2"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> expected;
    // The rows leave out the common prefix, which is put back here, so that the clashes are easy
    // to see in the table.
    for (const std::string& n : c.names) expected.push_back("dispatch_with_wrong_arg_type_" + n);
    EXPECT_EQ(names_of(run(generate_hostfn_call_with_wrong_types, description_json({c.module}))),
              expected)
        << c.why;
  }
}

// ---------------------------------------------------------------------------
// Invalid-object-handle tests

TEST(DispatchInvalidHandles, OneTestPerObjectArgumentNamedByPosition) {
  // `none` has no type name ending in "Object", so it adds no test; Symbol does not count even
  // though the hierarchy has a SymbolObject below it. `mixed` has objects at positions 0 and 2.
  const std::string json = description_json(
      {module_json("m", "m",
                   {function_json("none", {"U32Val", "Symbol"}),
                    function_json("mixed", {"BytesObject", "U32Val", "VecObject", "u64"},
                                  R"("min_supported_protocol": 19)")})});
  const TokenStream out = run(generate_hostfn_call_with_invalid_obj_handles, json);
  const auto tests = functions_of(out);
  ASSERT_EQ(tests.size(), 4u);  // two generic, two fixed
  EXPECT_EQ(tests[0].name, "invalid_object_handle_mixed_arg_0");
  // The number is the position in the full argument list, not a count of the objects: the second
  // object of `mixed` is at position 2, after a U32Val.
  EXPECT_EQ(tests[1].name, "invalid_object_handle_mixed_arg_2");
  // Measures the fixed tests in top-level tokens, so that the same number can be left off the end
  // of the output.
  const std::size_t fixed_size =
      testing_support::written(emit_invalid_obj_call_for_special_cases).size();
  TokenStream generic;
  // Copies all but the fixed tail. Adding fixed_size to i, instead of subtracting it from the
  // size, keeps the unsigned arithmetic from wrapping if the output were shorter than the tail.
  for (std::size_t i = 0; i + fixed_size < out.size(); ++i) generic.push(out[i]);
  // In each test the argument under examination is written as `test_val()`, the invalid handle,
  // while the other object arguments are real objects made with `test_object(&host).to_val()`.
  // That way only one handle can cause the expected error. Values that are no objects, such as
  // U32Val and u64, are plain `test_val()` in both tests. The gate runs from the given 19 to the
  // default maximum, 21.
  EXPECT_TRUE(tokens_match(generic, R"(
    #[test]
    fn invalid_object_handle_mixed_arg_0() -> Result<(), HostError> {
        let wasm = wasm_module_calling_mixed();
        let host = observe_host!(Host::test_host_with_recording_footprint());
        host.as_budget().reset_unlimited()?;
        let proto = host.get_ledger_protocol_version()?;
        if proto < 19u32 || proto > 21u32 { return Ok(()); }
        let contract_id_obj = host.register_test_contract_wasm(wasm.as_slice());
        let args = HostVec::from_vec(vec![BytesObject::test_val(), U32Val::test_val(),
            VecObject::test_object(&host).to_val(), u64::test_val()])?;
        let args = host.add_host_object(args)?;
        let res = host.call(contract_id_obj, Symbol::try_from_small_str("test")?, args,);
        assert!(HostError::result_matches_err(res, (ScErrorType::Value, ScErrorCode::InvalidInput)));
        Ok(())
    }
    #[test]
    fn invalid_object_handle_mixed_arg_2() -> Result<(), HostError> {
        let wasm = wasm_module_calling_mixed();
        let host = observe_host!(Host::test_host_with_recording_footprint());
        host.as_budget().reset_unlimited()?;
        let proto = host.get_ledger_protocol_version()?;
        if proto < 19u32 || proto > 21u32 { return Ok(()); }
        let contract_id_obj = host.register_test_contract_wasm(wasm.as_slice());
        let args = HostVec::from_vec(vec![BytesObject::test_object(&host).to_val(),
            U32Val::test_val(), VecObject::test_val(), u64::test_val()])?;
        let args = host.add_host_object(args)?;
        let res = host.call(contract_id_obj, Symbol::try_from_small_str("test")?, args,);
        assert!(HostError::result_matches_err(res, (ScErrorType::Value, ScErrorCode::InvalidInput)));
        Ok(())
    }
  )"));
}

TEST(DispatchInvalidHandles, WhichArgumentsCountAsObjects) {
  // Only the suffix counts: "ObjectRef" contains "Object" but does not end in
  // it; any description type ending in "Object" is an object type.
  const std::string json = description_json({module_json(
      "m", "m", {function_json("f", {"ObjectRef", "Object", "MyObject", "U64Object", "Val"})})});
  const auto tests = functions_of(run(generate_hostfn_call_with_invalid_obj_handles, json));
  // Three object arguments, at positions 1, 2 and 3, plus the two fixed tests.
  ASSERT_EQ(tests.size(), 5u);
  EXPECT_EQ(tests[0].name, "invalid_object_handle_f_arg_1");
  EXPECT_EQ(tests[1].name, "invalid_object_handle_f_arg_2");
  EXPECT_EQ(tests[2].name, "invalid_object_handle_f_arg_3");
  // This is the test of MyObject at position 2, so it alone among the objects has `test_val()`.
  // Object and U64Object become real objects, while ObjectRef and Val are treated as plain values.
  EXPECT_TRUE(tokens_match(first_vec_args(tests[1].body), R"(
    ObjectRef::test_val(), Object::test_object(&host).to_val(), MyObject::test_val(),
    U64Object::test_object(&host).to_val(), Val::test_val()
  )"));
}

TEST(DispatchInvalidHandles, SignatureOfVerifySigIsASizedObject) {
  struct Case {
    std::string json;
    // The expected argument list of each generic test, in the order of the positions under test.
    // Its length is also the number of object arguments of the function.
    std::vector<std::string> args_per_test;
  };
  const Case cases[] = {
      // Position 2 is 64 bytes long when it is a valid object, and the
      // invalid handle when it is under test.
      {description_json({module_json(
           "crypto", "c",
           {function_json("verify_sig_ed25519", {"BytesObject", "BytesObject", "BytesObject"})})}),
       {"BytesObject::test_val(), BytesObject::test_object(&host).to_val(),"
        " BytesObject::test_object_with_initial_length(&host, 64).to_val()",
        "BytesObject::test_object(&host).to_val(), BytesObject::test_val(),"
        " BytesObject::test_object_with_initial_length(&host, 64).to_val()",
        "BytesObject::test_object(&host).to_val(), BytesObject::test_object(&host).to_val(),"
        " BytesObject::test_val()"}},
      // Not an object at position 2: a plain value.
      {description_json({module_json(
           "crypto", "c",
           {function_json("verify_sig_ed25519", {"BytesObject", "U32Val", "U32Val"})})}),
       {"BytesObject::test_val(), U32Val::test_val(), U32Val::test_val()"}},
      // Another function: no sized object at position 2.
      {description_json({module_json(
           "crypto", "c",
           {function_json("verify_sig_other", {"U32Val", "U32Val", "BytesObject", "VecObject"})})}),
       {"U32Val::test_val(), U32Val::test_val(), BytesObject::test_val(),"
        " VecObject::test_object(&host).to_val()",
        "U32Val::test_val(), U32Val::test_val(), BytesObject::test_object(&host).to_val(),"
        " VecObject::test_val()"}},
  };
  for (const Case& c : cases) {
    const auto tests = functions_of(run(generate_hostfn_call_with_invalid_obj_handles, c.json));
    // The generator adds its two fixed tests after the generic ones, hence the + 2. The loop below
    // compares only the generic ones, which come first.
    ASSERT_EQ(tests.size(), c.args_per_test.size() + 2) << c.json;
    for (std::size_t i = 0; i < c.args_per_test.size(); ++i) {
      EXPECT_TRUE(tokens_match(first_vec_args(tests[i].body), c.args_per_test[i])) << tests[i].name;
    }
  }
}

// The expected text of the two fixed tests. Unlike the generic tests they have no protocol gate.
// The first puts the invalid handle at position 0 and passes a signature decoded from hexadecimal
// at position 1; the second passes a real object at position 0 and the invalid handle at position
// 1. In both, the third argument is a U32Val with an explicit starting value, 0 in one and 1 in
// the other.
constexpr std::string_view kSpecialCases = R"(
    #[test]
    fn invalid_object_handle_recover_key_ecdsa_secp256k1_arg_0() -> Result<(), HostError> {
        let wasm = wasm_module_calling_recover_key_ecdsa_secp256k1();
        let host = observe_host!(Host::test_host_with_recording_footprint());
        host.as_budget().reset_unlimited()?;
        let contract_id_obj = host.register_test_contract_wasm(wasm.as_slice());
        let sig: Vec<u8> = hex::FromHex::from_hex(b"90f27b8b488db00b00606796d2987f6a5f59ae62ea05effe84fef5b8b0e549984a691139ad57a3f0b906637673aa2f63d1f55cb1a69199d4009eea23ceaddc93").unwrap();
        let sig = host.add_host_object(ScBytes(sig.try_into().unwrap())).unwrap();
        let args = HostVec::from_vec(vec![BytesObject::test_val(), sig.to_val(), U32Val::test_val_with_initial_value(0_i64)])?;
        let args = host.add_host_object(args)?;
        let res = host.call(contract_id_obj, Symbol::try_from_small_str("test")?, args,);
        assert!(HostError::result_matches_err(res, (ScErrorType::Value, ScErrorCode::InvalidInput)));
        Ok(())
    }
    #[test]
    fn invalid_object_handle_recover_key_ecdsa_secp256k1_arg_1() -> Result<(), HostError> {
        let wasm = wasm_module_calling_recover_key_ecdsa_secp256k1();
        let host = observe_host!(Host::test_host_with_recording_footprint());
        host.as_budget().reset_unlimited()?;
        let contract_id_obj = host.register_test_contract_wasm(wasm.as_slice());
        let args = HostVec::from_vec(vec![BytesObject::test_object(&host).to_val(), BytesObject::test_val(), U32Val::test_val_with_initial_value(1)])?;
        let args = host.add_host_object(args)?;
        let res = host.call(contract_id_obj, Symbol::try_from_small_str("test")?, args,);
        assert!(HostError::result_matches_err(res, (ScErrorType::Value, ScErrorCode::InvalidInput)));
        Ok(())
    }
)";

TEST(DispatchInvalidHandles, FixedTestsOfRecoverKey) {
  const TokenStream fixed = testing_support::written(emit_invalid_obj_call_for_special_cases);
  EXPECT_TRUE(tokens_match(fixed, kSpecialCases));

  // The signature is 128 hexadecimal characters: 64 bytes once decoded.
  std::string hex;
  for (const TokenTree& t : fixed) {
    if (!t.is_group()) continue;
    // Held in a std::function because the lambda calls itself on nested groups, which an `auto`
    // lambda could not do by its own name.
    std::function<void(const TokenStream&)> find = [&](const TokenStream& s) {
      for (const TokenTree& u : s) {
        // Tells `b"..."` from the plain string "test", which also occurs in the bodies. The fixed
        // tests hold a single byte string, so nothing overwrites the one that is found.
        if (u.is_literal() && literal_kind(u.literal().text()) == LiteralKind::ByteString) {
          hex = u.literal().text();
        } else if (u.is_group()) {
          find(u.group().stream());
        }
      }
    };
    find(t.group().stream());
  }
  // The token's text includes the `b` and both quotes, which gives 131 characters in all. If no
  // byte string were found, hex would be empty and the check would fail.
  EXPECT_EQ(hex.size(), 128u + 3u);  // b"..."

  // The function itself never gets generic tests, in range or not; the fixed
  // tests come last, after the other functions' tests.
  const std::string json = description_json({module_json(
      "crypto", "c",
      {function_json("recover_key_ecdsa_secp256k1", {"BytesObject", "BytesObject", "U32Val"}),
       function_json("hash", {"BytesObject"})})});
  // The recover function is in range and has objects at positions 0 and 1, so generic tests for it
  // would repeat the very names of the two fixed ones. The list shows each of those names once, at
  // the end, although the function comes first in the description.
  EXPECT_EQ(names_of(run(generate_hostfn_call_with_invalid_obj_handles, json)),
            (std::vector<std::string>{"invalid_object_handle_hash_arg_0",
                                      "invalid_object_handle_recover_key_ecdsa_secp256k1_arg_0",
                                      "invalid_object_handle_recover_key_ecdsa_secp256k1_arg_1"}));
}

TEST(DispatchInvalidHandles, OutOfRangeFunctionsGetNoGenericTest) {
  // With version 21 supported, `gone` ends one version too early and `future` starts one too late.
  // `kept` has both bounds at 21, which shows that each bound is inclusive.
  const std::string json = description_json({module_json(
      "m", "m",
      {function_json("gone", {"VecObject"}, R"("max_supported_protocol": 20)"),
       function_json("future", {"VecObject"}, R"("min_supported_protocol": 22)"),
       function_json("kept", {"VecObject"},
                     R"("min_supported_protocol": 21, "max_supported_protocol": 21)")})});
  const auto tests = functions_of(run(generate_hostfn_call_with_invalid_obj_handles, json));
  // One generic test, for `kept`, and the two fixed tests.
  ASSERT_EQ(tests.size(), 3u);
  EXPECT_EQ(tests[0].name, "invalid_object_handle_kept_arg_0");
  // With both bounds equal, the gate lets the test run on protocol 21 alone and returns early on
  // any other version.
  EXPECT_TRUE(tokens_match(TokenStream(tests[0].body), R"(
    let wasm = wasm_module_calling_kept();
    let host = observe_host!(Host::test_host_with_recording_footprint());
    host.as_budget().reset_unlimited()?;
    let proto = host.get_ledger_protocol_version()?;
    if proto < 21u32 || proto > 21u32 { return Ok(()); }
    let contract_id_obj = host.register_test_contract_wasm(wasm.as_slice());
    let args = HostVec::from_vec(vec![VecObject::test_val()])?;
    let args = host.add_host_object(args)?;
    let res = host.call(contract_id_obj, Symbol::try_from_small_str("test")?, args,);
    assert!(HostError::result_matches_err(res, (ScErrorType::Value, ScErrorCode::InvalidInput)));
    Ok(())
  )"));
}

// ---------------------------------------------------------------------------
// The macro

TokenStream input_literal(const std::string& path) {
  // Gives the path literal a span of its own, so that a test can tell tokens that point at the
  // literal from tokens at the call site.
  return testing_support::path_literal_input(path, Span{5});
}

TEST(DispatchMacro, SectionsInOrderFromOneLoad) {
  TempDir dir;
  const std::string path =
      dir.write("env.json",
                description_json({module_json("m", "m", {function_json("take", {"VecObject"})})}));
  const Expansion expansion =
      expand(MacroId::generate_synth_dispatch_host_fn_tests, input_literal(path));
  const TokenStream& out = expansion.output;
  // Three generators use the description, yet the file is listed once, so the sections share one
  // load.
  EXPECT_EQ(expansion.files_read, std::vector<std::string>{path});
  // The description is loaded again outside the macro, and each generator is run on this one root
  // to build the expected sections separately.
  const Root root = load_root(literal_for(path)).value();
  TokenStream expected;
  // The order of kGenerators is the order the sections must have in the output: builders, wrong
  // types, invalid handles. Reordering that table breaks this comparison.
  for (const auto& [what, generator] : kGenerators) {
    auto section = testing_support::run_generator(generator, root, literal_for(path));
    ASSERT_TRUE(section.ok()) << what;
    expected.append(std::move(section).value());
  }
  EXPECT_EQ(out, expected);
  // Nothing of the output points at the literal: names from the description
  // carry the call site like everything else.
  std::function<void(const TokenStream&)> all_at_call_site = [&](const TokenStream& s) {
    for (const TokenTree& t : s) {
      // A fatal assertion needs a function that returns void, which this lambda does. A failure
      // leaves only the current level of the recursion, and the levels above go on with their
      // remaining tokens.
      ASSERT_EQ(t.span(), Span::call_site()) << print_compact(s);
      if (t.is_group()) all_at_call_site(t.group().stream());
    }
  };
  all_at_call_site(out);
  // Spells out the result for one VecObject argument: a builder, one wrong-type test, one
  // invalid-handle test and then the two fixed tests.
  EXPECT_EQ(names_of(out), (std::vector<std::string>{
                               "wasm_module_calling_take",
                               "dispatch_with_wrong_arg_type_take",
                               "invalid_object_handle_take_arg_0",
                               "invalid_object_handle_recover_key_ecdsa_secp256k1_arg_0",
                               "invalid_object_handle_recover_key_ecdsa_secp256k1_arg_1",
                           }));
}

TEST(DispatchMacro, MissingFileGivesThreeCompileErrors) {
  TempDir dir;
  const std::string path = (dir.path() / "missing.json").string();
  const TokenStream out =
      expand(MacroId::generate_synth_dispatch_host_fn_tests, input_literal(path)).output;
  // Loads the same missing path with the same span as the macro's input, so that the two errors
  // can be compared token by token, spans included.
  auto error = load_root(PathLiteral{path, Span{5}});
  ASSERT_FALSE(error.ok());
  TokenStream expected;
  for (int i = 0; i < 3; ++i) expected.append(error.error().to_compile_error());
  EXPECT_EQ(out, expected);
  // Stops the test before out[0] is read from an empty stream.
  ASSERT_FALSE(out.empty());
  // The error has to point at the path literal in the macro's input and not at the call site, so
  // that the user is shown the path that failed.
  EXPECT_EQ(out[0].span(), Span{5});
}

// ---------------------------------------------------------------------------
// The bundled example description

TEST(DispatchExample, ExpandsWithABuilderForEveryTestedFunction) {
  const std::filesystem::path example =
      std::filesystem::path(HOSTGEN_SOURCE_DIR) / "examples" / "env.json";
  auto root = load_root(literal_for(example.string()));
  // Must stay ahead of the use of root.value() below, since a failed load has no description to
  // count functions in.
  ASSERT_TRUE(root.ok()) << root.error().message;

  // Its speed is measured by the benchmarks; this test checks the content.
  const TokenStream out =
      expand(MacroId::generate_synth_dispatch_host_fn_tests, input_literal(example.string()))
          .output;

  // The set drops repeated names while builder_count counts every builder. Comparing each of them
  // with the number of functions separates a missing builder from a repeated name.
  std::set<std::string> builders;
  std::size_t builder_count = 0, function_count = 0;
  std::vector<std::string> tests;
  for (const EmittedFn& f : functions_of(out)) {
    // rfind with position 0 can match only at the start, so this tests for the prefix. Names
    // without it belong to tests, which begin with `dispatch_` or `invalid_`.
    if (f.name.rfind("wasm_module_calling_", 0) == 0) {
      builders.insert(f.name);
      ++builder_count;
    } else {
      tests.push_back(f.name);
    }
  }
  // Counts the functions of all modules without looking at their protocol range, because functions
  // out of range get builders as well.
  for (const Module& m : root.value().modules) function_count += m.functions.size();
  EXPECT_EQ(builder_count, function_count);
  EXPECT_EQ(builders.size(), function_count) << "function names repeat across modules";
  // The set loses repeats and the vector keeps them, so equal sizes mean that every test name is
  // unique.
  EXPECT_EQ(std::set<std::string>(tests.begin(), tests.end()).size(), tests.size())
      << "test names repeat";
  // Every builder that a test calls exists.
  for (const EmittedFn& f : functions_of(out)) {
    if (f.name.rfind("wasm_module_calling_", 0) == 0) continue;
    // Each test body starts with `let wasm = wasm_module_calling_...()`: `let`, `wasm` and `=` are
    // tokens 0 to 2 and the builder's name is token 3. At least four tokens are therefore needed
    // before body[3] may be read.
    ASSERT_GE(f.body.size(), 4u);
    // This also covers the fixed tests, which call the builder of recover_key_ecdsa_secp256k1
    // whatever the description holds, so the example must keep a function of that name.
    EXPECT_EQ(builders.count(f.body[3].ident().text()), 1u) << f.name;
  }
}

}  // namespace
}  // namespace hostgen::synth_dispatch_host_fn_tests
