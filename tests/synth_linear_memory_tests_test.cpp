// The linear-memory test generators: the preloaded-memory builders (read from
// a description) and the three fixed test families that call them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "generators.h"
#include "hostgen.h"
#include "test_support.h"
#include "tokens/printer.h"

namespace hostgen {
namespace {

using namespace synth_linear_memory_tests;
using testing_support::lex_ok;
using testing_support::literal_for;
using testing_support::load_root;
using testing_support::TempDir;
using testing_support::tokens_match;

// ---------------------------------------------------------------------------
// Helpers for looking into generated streams.

bool is_ident(const TokenTree& t, std::string_view text) {
  // The kind is tested first because && stops there: ident() is read only from a tree that is an
  // identifier. is_punct below follows the same order with punct().
  return t.is_ident() && t.ident().text() == text;
}
bool is_punct(const TokenTree& t, char c) {
  return t.is_punct() && t.punct().ch() == c;
}

// How often `needle` occurs as a run of consecutive trees in `hay` or in any
// group nested in it.
std::size_t count_occurrences(const TokenStream& hay, const TokenStream& needle) {
  // Counts matches by their start position, so overlapping runs count separately: the needle `a a`
  // is found twice in `a a a`. A run has to lie within one nesting level, because the trees of a
  // group are compared with the needle only inside the recursive call.
  std::size_t n = 0;
  for (std::size_t i = 0; i < hay.size(); ++i) {
    // Keeps hay[i + j] in range. Only the comparison is skipped near the end, not the descent:
    // with 4 trees and a needle of 3, runs can start at 0 and 1, but trees 2 and 3 are still
    // entered when they are groups.
    if (i + needle.size() <= hay.size()) {
      bool all = true;
      for (std::size_t j = 0; j < needle.size() && all; ++j) all = hay[i + j] == needle[j];
      if (all) ++n;
    }
    // Runs even when a match starts at this very group, so a needle that also occurs inside the
    // group adds to the count again.
    if (hay[i].is_group()) n += count_occurrences(hay[i].group().stream(), needle);
  }
  return n;
}
std::size_t count_occurrences(const TokenStream& hay, std::string_view needle_text) {
  // Lexing the needle makes the search work on tokens: spacing in the text is irrelevant, and
  // `0..4u32` cannot match part of a longer literal as a substring search could.
  return count_occurrences(hay, lex_ok(needle_text));
}

// One `fn` item of a generated stream: its name, whether `#[test]` stands
// before it, and its body cut into statements (each with its `;`; a final
// expression without one is the last entry).
struct Item {
  std::string name;
  bool is_test = false;
  std::vector<TokenStream> statements;
};

// Cuts only at semicolons on the top level of the body. Those inside a block belong to the group
// tree, so a `for ... { ...; }` loop, which has no semicolon after it, ends up in one entry
// together with the statement that follows it.
std::vector<TokenStream> split_statements(const TokenStream& body) {
  // Starts with one empty entry so that out.back() is valid for the first tree.
  std::vector<TokenStream> out(1);
  for (const TokenTree& t : body) {
    out.back().push(t);
    if (is_punct(t, ';')) out.emplace_back();
  }
  // A body ending in `;` has just opened an entry that received nothing, and an empty body still
  // has the initial one. Dropping it leaves a non-empty last entry only when there is a final
  // expression such as `Ok(())`.
  if (out.back().empty()) out.pop_back();
  return out;
}

// Walks the top level of the stream and relies on the fixed order `fn`, name, parameters, return
// type, brace body. Trees outside functions, such as a leading compile error, are stepped over,
// which lets the macro tests pass the whole expansion here.
std::vector<Item> items_of(const TokenStream& s) {
  std::vector<Item> items;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (!is_ident(s[i], "fn")) continue;
    Item item;
    item.name = s[i + 1].ident().text();
    // The i >= 2 test keeps the unsigned index from wrapping when `fn` is the first or second
    // tree. The attribute is two trees, `#` and a group holding `test`, so it sits at i - 2 and i
    // - 1; a builder at the start of the stream has no such pair and gets false.
    item.is_test = i >= 2 && is_punct(s[i - 2], '#') && s[i - 1].is_group() &&
                   s[i - 1].group().stream() == lex_ok("test");
    // The search for the body goes by delimiter because other groups come first: the parameter
    // list `()` and, in the tests, the `()` inside `Result<(), HostError>`.
    std::size_t j = i + 2;
    while (!(s[j].is_group() && s[j].group().delimiter() == Delimiter::Brace)) ++j;
    item.statements = split_statements(s[j].group().stream());
    items.push_back(std::move(item));
    // Continues behind the body; the loop's own increment then steps over the brace group.
    i = j;
  }
  return items;
}

std::vector<std::string> names_of(const std::vector<Item>& items) {
  std::vector<std::string> names;
  for (const Item& item : items) names.push_back(item.name);
  return names;
}

// Concatenates the half-open range [from, to). Equal bounds give an empty stream, which is how
// parts_of reports a test without argument or check statements.
TokenStream join(const std::vector<TokenStream>& statements, std::size_t from, std::size_t to) {
  TokenStream out;
  for (std::size_t i = from; i < to; ++i) out.append(statements[i]);
  return out;
}

// A generated test function cut along the statements that every test has.
struct TestParts {
  TokenStream frame;   // everything but the argument and check statements
  TokenStream args;    // the case's argument statements
  TokenStream checks;  // the case's check statements
};

TestParts parts_of(const Item& test) {
  // Uses the registration and the `add_host_object(args)` statement as landmarks. Example without
  // the debug line: wasm, host, registration (2), one argument statement (3), to_object (4), call
  // (5), check (6), `Ok(())` (7). The frame is then 0 to 2, 4, 5 and 7, the arguments are 3 and
  // the checks are 6. Extra `let` statements of a case only move obj further back.
  const std::vector<TokenStream>& st = test.statements;
  const TokenStream registration =
      lex_ok("let contract_id_obj = host.register_test_contract_wasm(wasm.as_slice());");
  const TokenStream to_object = lex_ok("let args = host.add_host_object(args)?;");
  // Whole statements are compared, not just their beginnings. This matters for obj, since a case's
  // own `let args = HostVec::...` starts with the same tokens as the fixed `let args =
  // host.add_host_object(args)?;`.
  std::size_t reg = 0;
  while (reg < st.size() && !(st[reg] == registration)) ++reg;
  // Starting at reg enforces the order of the two landmarks. If the registration was not found,
  // reg is already st.size(), the second search ends at once, and the single size check below
  // covers both failures.
  std::size_t obj = reg;
  while (obj < st.size() && !(st[obj] == to_object)) ++obj;
  // After to_object there must be the call at obj + 1 and a further entry that serves as the final
  // expression. With fewer entries, the joins below would read past the end.
  if (obj + 2 >= st.size()) {
    // Records a failure and returns empty parts, because the fatal GoogleTest assertions can only
    // be used in functions returning void. The caller's comparison then runs on empty streams.
    ADD_FAILURE() << test.name << " lacks the fixed statements";
    return {};
  }
  TestParts parts;
  // The frame is glued together from three separate stretches, so the registration is followed
  // directly by to_object. frame_text writes its statements in the same gapless form.
  parts.frame = join(st, 0, reg + 1);
  parts.frame.append(join(st, obj, obj + 2));
  parts.frame.append(st.back());
  parts.args = join(st, reg + 1, obj);
  // Stops before the last entry, which is the final expression and has already gone into the
  // frame.
  parts.checks = join(st, obj + 2, st.size() - 1);
  return parts;
}

// The frame of a test that calls `builder` and the export `export_name`.
std::string frame_text(const std::string& builder, std::string_view export_name, bool debug) {
  // The text has no place for arguments or checks, matching what parts_of leaves in the frame.
  // Only the builder name, the export and the optional debug line vary; the debug line must stand
  // between creating the host and registering the contract.
  return "let wasm = " + builder +
         "();"
         "let host = observe_host!(Host::test_host_with_recording_footprint());" +
         (debug ? "host.enable_debug()?;" : "") +
         "let contract_id_obj = host.register_test_contract_wasm(wasm.as_slice());"
         "let args = host.add_host_object(args)?;"
         "let res = host.call(contract_id_obj, Symbol::try_from_small_str(\"" +
         std::string(export_name) + "\")?, args,);" + "Ok(())";
}

// Test names of families applied to their function lists, in output order.
struct ExpectedFamily {
  // Has to contain `{}`, which expected_tests replaces with the function name.
  std::string_view format;
  // The order counts, because the names are compared with the generated items position by
  // position.
  std::vector<std::string_view> functions;
};
std::vector<std::pair<std::string, std::string>> expected_tests(
    const std::vector<ExpectedFamily>& families) {
  // Families form the outer loop and functions the inner one: all functions of the first family
  // come before the second family starts. The function is kept beside the test name because the
  // expected frame needs it for the builder's name.
  std::vector<std::pair<std::string, std::string>> out;  // test name, function
  for (const ExpectedFamily& f : families) {
    for (std::string_view fn : f.functions) {
      std::string name(f.format);
      // Replaces the two characters of the placeholder. `test_calling_{}_with_bad_key_ptr` and
      // `symbol_index_in_linear_memory` give
      // `test_calling_symbol_index_in_linear_memory_with_bad_key_ptr`. A format without `{}` would
      // make find return npos and replace throw std::out_of_range.
      name.replace(name.find("{}"), 2, fn);
      out.emplace_back(name, std::string(fn));
    }
  }
  return out;
}

// Returns a pointer into the caller's vector, so that vector has to outlive the result and must
// not be changed meanwhile. An unknown name gives nullptr, which callers assert on before using
// it.
const Item* find_item(const std::vector<Item>& items, std::string_view name) {
  for (const Item& item : items) {
    if (item.name == name) return &item;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// Preloaded-memory builders.

// One description: module exports and function (export, name, argument count).
struct FunctionSpec {
  // The trailing underscore is needed because `export` is a C++ keyword.
  std::string export_;
  std::string name;
  int args;
};
struct ModuleSpec {
  std::string export_;
  std::vector<FunctionSpec> functions;
};

// Turns the specs into JSON from the inside out: function texts, then module texts, then the whole
// description. An empty function list or an empty module list is passed on as it is, which the
// tests use for their edge cases.
std::string description_json(const std::vector<ModuleSpec>& modules) {
  std::vector<std::string> module_texts;
  for (std::size_t m = 0; m < modules.size(); ++m) {
    std::vector<std::string> functions;
    for (const FunctionSpec& fn : modules[m].functions) {
      // Only the number of arguments matters here, so the parameter list is the same type name
      // repeated; 0 gives an empty list. The cast expects a count that is not negative.
      functions.push_back(testing_support::function_json(
          fn.name, std::vector<std::string>(static_cast<std::size_t>(fn.args), "U32Val"), "",
          fn.export_));
    }
    // Modules are named by position, mod0, mod1 and so on. The tests look for the export in the
    // generated import, not for this name.
    module_texts.push_back(
        testing_support::module_json("mod" + std::to_string(m), modules[m].export_, functions));
  }
  // The qualification is needed: the plain name would refer to the enclosing function, which takes
  // specs and not finished module texts.
  return testing_support::description_json(module_texts);
}

// Runs the preloaded-memory generator alone, without the fixed families that the full macro
// appends. A generator error comes back in the Result, so the tests check ok() before reading
// value().
Result<TokenStream> builders_for(const std::vector<ModuleSpec>& modules) {
  return testing_support::run_generator(generate_wasm_module_with_preloaded_linear_memory,
                                        description_json(modules));
}

// loadmem1 fills the 65536 bytes from both ends. The 6 digits and 26 letters, 8 bytes each, make
// 256 bytes of keys at 65280. Below them, at 65024, lie 32 eight-byte values, 100 to 131. From 0
// there are 32 slices of 8 bytes, one per key, ending at 255. Two bad slices follow: the one at
// 256 points to 65536, just past the end; the one at 264 points to 65528 with length 9 and so ends
// one byte too far.
TEST(PreloadedModules, BuilderTextForOneFunction) {
  // Name and export differ: the import uses the exports, the builder and the
  // name literal use the name.
  auto r = builders_for({{"b", {{"j", "symbol_new_from_linear_memory", 2}}}});
  ASSERT_TRUE(r.ok()) << r.error().message;
  // A slice packs the length into the upper 32 bits and the pointer into the lower. loadmem2 has
  // the valid values on top at 65280, 32 copies of i64::MAX at 65024 and the key bytes at 64768,
  // again with slices from 0. loadmem3 sets only the top 256 bytes, to one repeated byte. The
  // fixed tests use these addresses as literals, so a moved region has to be changed in their
  // tables as well.
  EXPECT_TRUE(tokens_match(r.value(), R"(
    fn wasm_module_calling_symbol_new_from_linear_memory() -> Vec<u8> {
        let mut me = ModEmitter::default_with_test_protocol();
        let f0 = me.import_func("b", "j", Arity(2u32));
        let mut f1 = me.func(Arity(2u32), 0);
        f1.i32_const(0u64 as i32); f1.i32_const(0); f1.i32_const(65536u64 as i32); f1.memory_fill();
        let b: Vec<u8> = ('1'..='6').chain('a'..='z').flat_map(|c| std::iter::repeat(c as u8).take(8)).collect();
        for i in 0..b.len() { f1.i32_const((65280u64 + i as u64) as i32); f1.i64_const(b[i] as i64); f1.i64_store8(0, 0); }
        for i in 0..32u64 { f1.i32_const((65024u64 + i * 8) as i32); f1.i64_const(U32Val::from(i as u32 + 100).to_val().get_payload() as i64); f1.i64_store(0, 0); }
        for i in 0..32u64 { let ptr = 65280u64 + 8 * i; let len = 8u64; let slice = len << 32 | ptr; f1.i32_const((0u64 + i * 8) as i32); f1.i64_const(slice as i64); f1.i64_store(0, 0); }
        { let ptr = 65536u64; let len = 8u64; let slice = len << 32 | ptr; f1.i32_const(256u64 as i32); f1.i64_const(slice as i64); f1.i64_store(0, 0); }
        { let ptr = 65536u64 - 8; let len = 9u64; let slice = len << 32 | ptr; f1.i32_const((264u64) as i32); f1.i64_const(slice as i64); f1.i64_store(0, 0); }
        for i in 0..2u32 { f1.push(Operand::Local(LocalRef(i))); }
        f1.call_func(f0);
        me = f1.finish_and_export("loadmem1");
        let mut f2 = me.func(Arity(2u32), 0);
        f2.i32_const(0u64 as i32); f2.i32_const(0); f2.i32_const(65536u64 as i32); f2.memory_fill();
        for i in 0..32u64 { f2.i32_const((65280u64 + i * 8) as i32); f2.i64_const(U32Val::from(i as u32 + 100).to_val().get_payload() as i64); f2.i64_store(0, 0); }
        for i in 0..32u64 { f2.i32_const((65024u64 + i * 8) as i32); f2.i64_const(i64::MAX); f2.i64_store(0, 0); }
        let b: Vec<u8> = ('1'..='6').chain('a'..='z').flat_map(|c| std::iter::repeat(c as u8).take(8)).collect();
        for i in 0..b.len() { f2.i32_const((64768u64 + i as u64) as i32); f2.i64_const(b[i] as i64); f2.i64_store8(0, 0); }
        for i in 0..32u64 { let ptr = 64768u64 + 8 * i; let len = 8u64; let slice = len << 32 | ptr; f2.i32_const((0u64 + i * 8) as i32); f2.i64_const(slice as i64); f2.i64_store(0, 0); }
        for i in 0..2u32 { f2.push(Operand::Local(LocalRef(i))); }
        f2.call_func(f0);
        me = f2.finish_and_export("loadmem2");
        let mut f3 = me.func(Arity(2u32), 0);
        f3.i32_const(0u64 as i32); f3.i32_const(0); f3.i32_const(65536u64 as i32); f3.memory_fill();
        f3.i32_const(65280u64 as i32);
        if "symbol_new_from_linear_memory" == "symbol_new_from_linear_memory" { f3.i32_const('D' as i32); } else { f3.i32_const(7); }
        f3.i32_const(256u64 as i32); f3.memory_fill();
        for i in 0..2u32 { f3.push(Operand::Local(LocalRef(i))); }
        f3.call_func(f0);
        me = f3.finish_and_export("loadmem3");
        me.finish()
    }
  )"));
}

TEST(PreloadedModules, SelectsNamesContainingUnderscoreLinearMemory) {
  // Three of the six functions of `a` qualify. The empty module `z` must neither produce a builder
  // nor disturb the order, and `c` repeats a name already used in `a`, which yields a second
  // builder of the same name.
  auto r = builders_for({
      {"a",
       {
           {"_", "linear_memory_read", 1},  // no underscore before it
           {"0", "vec_new_from_linear_memory", 1},
           {"1", "Bytes_Linear_Memory", 1},    // case matters
           {"2", "copy_linearmemory", 1},      // no underscore inside
           {"3", "peek_linear_memory_u8", 1},  // in the middle
           {"4", "_linear_memory", 1},         // the selector alone
       }},
      {"z", {}},
      {"c", {{"_", "vec_new_from_linear_memory", 1}, {"0", "vec_len", 1}}},
  });
  ASSERT_TRUE(r.ok()) << r.error().message;
  const std::vector<Item> items = items_of(r.value());
  // Description order, no de-duplication.
  EXPECT_EQ(names_of(items), (std::vector<std::string>{
                                 "wasm_module_calling_vec_new_from_linear_memory",
                                 "wasm_module_calling_peek_linear_memory_u8",
                                 "wasm_module_calling__linear_memory",
                                 "wasm_module_calling_vec_new_from_linear_memory",
                             }));
  // The imports tell the two builders of equal name apart: the first must refer to `a` and `0`,
  // the second to `c` and `_`.
  const char* imports[] = {R"(("a", "0", Arity(1u32)))", R"(("a", "3", Arity(1u32)))",
                           R"(("a", "4", Arity(1u32)))", R"(("c", "_", Arity(1u32)))"};
  // The comparison of names above does not end the test on failure, so the loop is bounded by both
  // the items found and the four expected imports. Statement 0 creates the ModEmitter, which puts
  // the import at index 1.
  for (std::size_t i = 0; i < items.size() && i < 4; ++i) {
    EXPECT_TRUE(tokens_match(items[i].statements[1],
                             std::string("let f0 = me.import_func") + imports[i] + ";"))
        << items[i].name;
  }
}

TEST(PreloadedModules, ArityGoesToTheImportTheExportsAndTheForwardingLoops) {
  struct Row {
    int args;
    const char* arity;
    const char* loop;
  };
  const Row rows[] = {
      {0, "Arity(0u32)", "for i in 0..0u32"},
      {4, "Arity(4u32)", "for i in 0..4u32"},
  };
  // Zero arguments is the edge case: the forwarding loop is still written out, with the empty
  // range 0..0u32, and is not left out.
  for (const Row& row : rows) {
    auto r = builders_for({{"x", {{"_", "log_from_linear_memory", row.args}}}});
    ASSERT_TRUE(r.ok()) << r.error().message;
    // Four arities are one for the import and one for each of the three loadmem functions. The
    // loop count of three in the next check comes from those functions alone, as the import has no
    // body.
    EXPECT_EQ(count_occurrences(r.value(), row.arity), 4u) << row.arity;
    // The other loops in a builder run over `0..32u64` or `0..b.len()`, so their tokens differ and
    // they are not counted here.
    EXPECT_EQ(count_occurrences(r.value(), row.loop), 3u) << row.loop;
  }
}

TEST(PreloadedModules, Loadmem3FillIsChosenFromTheNameLiteral) {
  auto r = builders_for({{"b", {{"_", "bytes_new_from_linear_memory", 2}}}});
  ASSERT_TRUE(r.ok()) << r.error().message;
  // The generator does not decide the fill byte itself. It writes the comparison of the two
  // literals into the generated code, where it is false for this name and leads to the byte 7. The
  // count of one holds because only loadmem3 contains the choice.
  EXPECT_EQ(
      count_occurrences(r.value(),
                        R"(if "bytes_new_from_linear_memory" == "symbol_new_from_linear_memory")"),
      1u);
}

// Covers two ways to have nothing to build: functions that all fail the name filter, and a
// description without modules. Both are successes with an empty stream, not errors.
TEST(PreloadedModules, NoSelectedFunctionGivesAnEmptyStream) {
  auto r = builders_for({{"a", {{"_", "vec_len", 1}}}, {"b", {}}});
  ASSERT_TRUE(r.ok()) << r.error().message;
  EXPECT_TRUE(r.value().empty());
  auto empty = builders_for({});
  ASSERT_TRUE(empty.ok()) << empty.error().message;
  EXPECT_TRUE(empty.value().empty());
}

TEST(PreloadedModules, LoaderErrorIsReturnedUnchanged) {
  TempDir dir;
  const std::string missing = (dir.path() / "absent.json").string();
  // The JSON breaks off inside the modules array, so this file can be read but not parsed, while
  // the other path was not created at all. The two take different ways to fail in the loader.
  const std::string broken = dir.write("broken.json", R"({"modules": [)");
  for (const std::string& path : {missing, broken}) {
    // The expected error comes from the loader itself, called with the same path and span, so the
    // test does not depend on the wording of the message. The assertion on failure is needed
    // before error() is read.
    auto expected = load_root(literal_for(path, Span{42}));
    ASSERT_FALSE(expected.ok());
    const TokenStream input = testing_support::path_literal_input(path, Span{42});
    const TokenStream out = expand(MacroId::generate_linear_memory_host_fn_tests, input).output;
    const TokenStream error = expected.error().to_compile_error();
    // Ensures that the copy loop below stays within out.
    ASSERT_GE(out.size(), error.size());
    TokenStream first;  // the preloaded-module generator's part
    // Only the leading trees are compared, since the macro writes the fixed test families after
    // the error.
    for (std::size_t i = 0; i < error.size(); ++i) first.push(out[i]);
    EXPECT_EQ(first, error);
  }
}

// The name has to contain `_linear_memory` to pass the filter; otherwise no identifier would be
// built from it and nothing would be thrown. The space is what makes it invalid. This failure
// arrives as a thrown Panic and not as an error in the Result.
TEST(PreloadedModules, NameThatIsNoIdentifierPanics) {
  try {
    (void)builders_for({{"a", {{"_", "bad name_linear_memory", 0}}}});
    // Reached only if builders_for returns normally. An exception of another type is not caught
    // here and fails the test through GoogleTest.
    FAIL() << "no panic";
  } catch (const Panic& p) {
    EXPECT_STREQ(p.what(),
                 "`\"wasm_module_calling_bad name_linear_memory\"` is not a valid identifier");
  }
}

// ---------------------------------------------------------------------------
// The fixed test families.

// Everything a fixed family writes, collected.
TokenStream collected(void (*write)(ItemSink&)) {
  // The family functions return nothing and hand their output to an ItemSink, so a collecting sink
  // is needed to examine it as one stream.
  CollectingSink sink;
  write(sink);
  return sink.take_all();
}

// Ties a family function to what its tests must share: the loadmem export they call and whether
// debugging is switched on. The expected names are spelled out by hand, so the comparison does not
// rest on the generator's own tables.
struct Generator {
  const char* name;
  void (*write)(ItemSink&);
  // Generates afresh on every call. Tests that look at many rows therefore keep the parsed items
  // instead of calling it per row.
  TokenStream generate() const { return collected(write); }
  // Decides which memory layout the cases run on: loadmem1 holds the two bad slices, loadmem2 the
  // invalid values, loadmem3 the uniform bytes.
  const char* export_name;
  bool debug;
  std::vector<ExpectedFamily> families;
};

// Built once on first use and returned by reference. The position is part of the contract: 0 is
// key slices, 1 value data and 2 bytes, and the `generator` fields of the row tables below index
// by it, so a new entry belongs at the end.
const std::vector<Generator>& generators() {
  static const std::vector<Generator> all = {
      {"key slices",
       generate_tests_for_malformed_key_slices,
       "loadmem1",
       false,
       {
           {"test_calling_{}_with_good_slices_ok",
            {"map_new_from_linear_memory", "symbol_index_in_linear_memory",
             "map_unpack_to_linear_memory"}},
           {"test_calling_{}_with_bad_key_ptr",
            {"map_new_from_linear_memory", "symbol_index_in_linear_memory",
             "map_unpack_to_linear_memory"}},
           {"test_calling_{}_with_bad_key_length",
            {"map_new_from_linear_memory", "symbol_index_in_linear_memory",
             "map_unpack_to_linear_memory"}},
       }},
      {"value data",
       generate_tests_for_malformed_val_data,
       "loadmem2",
       true,
       {
           {"test_calling_{}_with_good_val_data_ok",
            {"map_new_from_linear_memory", "vec_new_from_linear_memory",
             "map_unpack_to_linear_memory", "vec_unpack_to_linear_memory"}},
           {"test_calling_{}_with_invalid_vals",
            {"map_new_from_linear_memory", "vec_new_from_linear_memory"}},
           {"test_calling_{}_with_pos_out_of_range",
            {"map_new_from_linear_memory", "vec_new_from_linear_memory",
             "map_unpack_to_linear_memory", "vec_unpack_to_linear_memory"}},
           {"test_calling_{}_with_length_too_long",
            {"map_new_from_linear_memory", "vec_new_from_linear_memory",
             "map_unpack_to_linear_memory", "vec_unpack_to_linear_memory"}},
       }},
      {"bytes",
       generate_tests_for_bytes,
       "loadmem3",
       true,
       {
           {"test_calling_{}_with_good_inputs_ok",
            {"bytes_new_from_linear_memory", "string_new_from_linear_memory",
             "symbol_new_from_linear_memory", "bytes_copy_from_linear_memory",
             "bytes_copy_to_linear_memory", "string_copy_to_linear_memory",
             "symbol_copy_to_linear_memory"}},
           {"test_calling_{}_with_not_enough_bytes",
            {"bytes_copy_to_linear_memory", "string_copy_to_linear_memory",
             "symbol_copy_to_linear_memory"}},
           {"test_calling_{}_with_bytes_pos_oob",
            {"bytes_new_from_linear_memory", "string_new_from_linear_memory",
             "symbol_new_from_linear_memory", "bytes_copy_from_linear_memory",
             "bytes_copy_to_linear_memory", "string_copy_to_linear_memory",
             "symbol_copy_to_linear_memory"}},
           {"test_calling_{}_with_bytes_length_oob",
            {"bytes_new_from_linear_memory", "string_new_from_linear_memory",
             "symbol_new_from_linear_memory", "bytes_copy_from_linear_memory",
             "bytes_copy_to_linear_memory", "string_copy_to_linear_memory",
             "symbol_copy_to_linear_memory"}},
       }},
  };
  return all;
}

TEST(FixedTests, NamesCountsOrderAndFrames) {
  // Sums over the families above: 3 + 3 + 3 = 9, 4 + 2 + 4 + 4 = 14 and 7 + 3 + 7 + 7 = 24.
  const std::size_t counts[] = {9, 14, 24};
  for (std::size_t g = 0; g < generators().size(); ++g) {
    const Generator& gen = generators()[g];
    // Adds the generator's name to failures from this round of the loop, which would otherwise
    // look alike for all three.
    SCOPED_TRACE(gen.name);
    const TokenStream out = gen.generate();
    const std::vector<Item> items = items_of(out);
    const auto expected = expected_tests(gen.families);
    // Both sizes are asserted fatally because expected[i] is read with an index taken from items.
    // Checking the expected list as well catches a slip in the hand-written tables.
    ASSERT_EQ(items.size(), counts[g]);
    ASSERT_EQ(expected.size(), counts[g]);
    for (std::size_t i = 0; i < items.size(); ++i) {
      const auto& [name, function] = expected[i];
      EXPECT_EQ(items[i].name, name);
      EXPECT_TRUE(items[i].is_test) << name;
      // The builder called must be the one for the same function as in the test's name, which is
      // why the expected builder is put together from the function and not read from the generated
      // code.
      EXPECT_TRUE(
          tokens_match(parts_of(items[i]).frame,
                       frame_text("wasm_module_calling_" + function, gen.export_name, gen.debug)))
          << name;
    }
    // Nothing but the test functions: `#`, `[test]`, `fn`, name, `()`, `->`
    // (2 trees), `Result<(), HostError>` (6 trees) and the body: 14 trees each.
    EXPECT_EQ(out.size(), 14 * counts[g]);
  }
}

// Argument and check statements of chosen cases: every shape, and the
// irregular fragments of the case tables.
TEST(FixedTests, ArgumentAndCheckStatements) {
  struct Row {
    std::size_t generator;  // index into generators()
    const char* test;
    const char* args;
    const char* checks;
  };
  // The texts are compared as tokens, so the places where long literals are broken have no effect,
  // as long as the pieces join to the same tokens.
  const char* ok = "assert!(res.is_ok());";
  const char* wasm_bounds =
      "assert!(HostError::result_matches_err(res, (ScErrorType::WasmVm, "
      "ScErrorCode::IndexBounds)));";
  // Pairs the 32 keys `11111111` to `zzzzzzzz` with the values 100 to 131. zip stops at the
  // shorter side, and both sides have 32 entries, the same number as the slices preloaded at 0.
  const char* full_map =
      "let vv: Vec<(Val, Val)> = ('1'..='6').chain('a'..='z').map(|c| "
      "SymbolSmall::try_from_str(c.to_string().repeat(8).as_str()).unwrap().to_val())"
      ".zip((100..132u32).into_iter().map(|u| U32Val::from(u).to_val())).collect();";
  // The part that both full-map cases share, up to the position of the key slices. What differs is
  // only the position at which the values are to be written.
  const std::string unpack_full_map_tail =
      "let m = HostMap::from_map(vv, &host).unwrap();"
      "let args = HostVec::from_vec(vec![host.add_host_object(m).unwrap().to_val(), "
      "U32Val::from(0u64 as u32).to_val(), ";
  // The row table stores plain pointers from c_str(), so the joined texts need names that live as
  // long as the table. A temporary would be gone once the table is initialised.
  const std::string rows_map_good = full_map + unpack_full_map_tail +
                                    "U32Val::from(65024u64 as u32).to_val(), "
                                    "U32Val::from(32).to_val()])?;";
  // Writing 32 values of 8 bytes takes 256 bytes. From 65280 they would just fit; from 65281 they
  // end at 65537, one byte past the memory.
  const std::string rows_map_long = full_map + unpack_full_map_tail +
                                    "U32Val::from(65280u64 as u32 + 1).to_val(), "
                                    "U32Val::from(32).to_val()])?;";
  // The out-of-bounds rows miss the end by little. 33 values from 65280 need 264 bytes and end at
  // 65544. For the bytes cases, 65536 - 32 + 1 = 65505 plus 32 gives 65537, and 65281 plus 256
  // gives 65537 too. The row with not enough bytes has a fitting memory range but an object of
  // only 255 bytes.
  const Row rows[] = {
      {0, "test_calling_map_new_from_linear_memory_with_good_slices_ok",
       "let args = HostVec::from_vec(vec![U32Val::from(0u64 as u32).to_val(), "
       "U32Val::from(65024u64 as u32).to_val(), U32Val::from(32).to_val()])?;",
       ok},
      // Symbol shape: trailing comma in the vector; the index of key 16.
      {0, "test_calling_symbol_index_in_linear_memory_with_good_slices_ok",
       "let args = HostVec::from_vec(vec![SymbolSmall::try_from_str(\"kkkkkkkk\").unwrap()"
       ".to_val(), U32Val::from(0u64 as u32).to_val(), U32Val::from(32).to_val(),])?;",
       "assert_eq!(res?.get_payload(), U32Val::from(16).to_val().get_payload());"},
      {0, "test_calling_symbol_index_in_linear_memory_with_bad_key_ptr",
       "let args = HostVec::from_vec(vec![SymbolSmall::try_from_str(\"kkkkkkkk\").unwrap()"
       ".to_val(), U32Val::from(256u64 as u32).to_val(), U32Val::from(1).to_val(),])?;",
       wasm_bounds},
      {0, "test_calling_map_unpack_to_linear_memory_with_good_slices_ok", rows_map_good.c_str(),
       ok},
      // One-entry map whose key has the nine characters of the crossing slice.
      {0, "test_calling_map_unpack_to_linear_memory_with_bad_key_length",
       "let vv: Vec<(Val, Val)> = vec![(SymbolSmall::try_from_str('k'.to_string().repeat(9)"
       ".as_str()).unwrap().to_val(), U32Val::from(999).to_val(),)];"
       "let m = HostMap::from_map(vv, &host).unwrap();"
       "let args = HostVec::from_vec(vec![host.add_host_object(m).unwrap().to_val(), "
       "U32Val::from(264u64 as u32).to_val(), U32Val::from(65024u64 as u32).to_val(), "
       "U32Val::from(1).to_val()])?;",
       wasm_bounds},
      {1, "test_calling_vec_new_from_linear_memory_with_invalid_vals",
       "let args = HostVec::from_vec(vec![U32Val::from(65024u64 as u32).to_val(), "
       "U32Val::from(32).to_val()])?;",
       "assert!(HostError::result_matches_err(res, (ScErrorType::Value, "
       "ScErrorCode::InvalidInput)));"},
      // Keeps the count, moves the position a byte past the cast.
      {1, "test_calling_map_unpack_to_linear_memory_with_length_too_long", rows_map_long.c_str(),
       wasm_bounds},
      {1, "test_calling_vec_unpack_to_linear_memory_with_pos_out_of_range",
       "let vv: Vec<Val> = (100..132u32).into_iter().map(|u| U32Val::from(u).to_val()).collect();"
       "let v = HostVec::from_vec(vv).unwrap();"
       "let args = HostVec::from_vec(vec![host.add_host_object(v).unwrap().to_val(), "
       "U32Val::from(65536u64 as u32).to_val(), U32Val::from(32).to_val()])?;",
       wasm_bounds},
      {1, "test_calling_vec_unpack_to_linear_memory_with_length_too_long",
       "let vv: Vec<Val> = (100..133u32).into_iter().map(|u| U32Val::from(u).to_val()).collect();"
       "let v = HostVec::from_vec(vv).unwrap();"
       "let args = HostVec::from_vec(vec![host.add_host_object(v).unwrap().to_val(), "
       "U32Val::from(65280u64 as u32).to_val(), U32Val::from(33).to_val()])?;",
       wasm_bounds},
      // Read shape: the length is the interpolated 32u64, cast.
      {2, "test_calling_symbol_new_from_linear_memory_with_good_inputs_ok",
       "let args = HostVec::from_vec(vec![U32Val::from(65280u64 as u32).to_val(), "
       "U32Val::from(32u64 as u32).to_val()])?;",
       ok},
      {2, "test_calling_string_copy_to_linear_memory_with_not_enough_bytes",
       "let so = host.add_host_object(ScString::try_from(vec![5; (256u64 - 1) as usize])"
       ".unwrap()).unwrap();"
       "let args = HostVec::from_vec(vec![so.to_val(), U32Val::from(0).to_val(), "
       "U32Val::from(65280u64 as u32).to_val(), U32Val::from(256u64 as u32).to_val()])?;",
       "assert!(HostError::result_matches_err(res, (ScErrorType::Object, "
       "ScErrorCode::IndexBounds)));"},
      {2, "test_calling_string_new_from_linear_memory_with_bytes_length_oob",
       "let args = HostVec::from_vec(vec![U32Val::from((65536u64 - 32u64 + 1) as u32).to_val(), "
       "U32Val::from(32u64 as u32).to_val()])?;",
       wasm_bounds},
      // The symbol copy takes the read functions' position in this family.
      {2, "test_calling_symbol_copy_to_linear_memory_with_bytes_length_oob",
       "let syo = host.add_host_object(ScSymbol::try_from(vec![5; 32u64 as usize]).unwrap())"
       ".unwrap();"
       "let args = HostVec::from_vec(vec![syo.to_val(), U32Val::from(0).to_val(), "
       "U32Val::from((65536u64 - 32u64 + 1) as u32).to_val(), "
       "U32Val::from(32u64 as u32).to_val()])?;",
       wasm_bounds},
      {2, "test_calling_bytes_copy_from_linear_memory_with_bytes_length_oob",
       "let bo = host.add_host_object(ScBytes::try_from(vec![5; 256u64 as usize]).unwrap())"
       ".unwrap();"
       "let args = HostVec::from_vec(vec![bo.to_val(), U32Val::from(0).to_val(), "
       "U32Val::from((65280u64 + 1) as u32).to_val(), U32Val::from(256u64 as u32).to_val()])?;",
       wasm_bounds},
  };
  std::vector<std::vector<Item>> outputs;
  // Parses each generator's output once, in index order. The Item pointers taken in the loop below
  // stay valid because outputs is not changed any more.
  for (const Generator& gen : generators()) outputs.push_back(items_of(gen.generate()));
  for (const Row& row : rows) {
    const Item* test = find_item(outputs[row.generator], row.test);
    // Stops before the null pointer would be dereferenced. A mistyped test name in the table shows
    // up here as well.
    ASSERT_NE(test, nullptr) << row.test;
    const TestParts parts = parts_of(*test);
    EXPECT_TRUE(tokens_match(parts.args, row.args)) << row.test;
    EXPECT_TRUE(tokens_match(parts.checks, row.checks)) << row.test;
  }
}

// Every case of the three families, row by row: its argument statements are
// the shape of its function filled with the row's fragments ($1, $2, ... in
// the row's order), and its checks are the row's check. Catches a fragment
// typed into the wrong row, which the fixture's hosts often cannot see (a
// wrong position past the image still fails with the same error).
TEST(FixedTests, EveryCaseFillsItsFunctionsShapeWithItsRow) {
  // Maps a function to its argument statements with numbered holes. The shape depends on the
  // function alone, so one text serves all the families in which the function occurs.
  struct Shape {
    std::string_view function;
    std::string_view text;
  };
  // The value run of the vector constructor and the byte range of the reads.
  constexpr std::string_view two_values =
      "let args = HostVec::from_vec(vec![U32Val::from($1).to_val(), U32Val::from($2).to_val()])?;";
  // The holes are numbered in the order in which they appear in the text, and a row must list its
  // fragments in that order. For the copy functions, $1 is the size of the host object, $2 the
  // memory position and $3 the length asked for, so the size and the length can differ.
  const Shape shapes[] = {
      {"map_new_from_linear_memory",
       "let args = HostVec::from_vec(vec![U32Val::from($1).to_val(), U32Val::from($2).to_val(),"
       " U32Val::from($3).to_val()])?;"},
      {"symbol_index_in_linear_memory",
       "let args = HostVec::from_vec(vec![SymbolSmall::try_from_str(\"kkkkkkkk\").unwrap()"
       ".to_val(), U32Val::from($1).to_val(), U32Val::from($2).to_val(),])?;"},
      // $1 is the map statement.
      {"map_unpack_to_linear_memory",
       "$1 let m = HostMap::from_map(vv, &host).unwrap();"
       "let args = HostVec::from_vec(vec![host.add_host_object(m).unwrap().to_val(),"
       " U32Val::from($2).to_val(), U32Val::from($3).to_val(), U32Val::from($4).to_val()])?;"},
      {"vec_new_from_linear_memory", two_values},
      {"vec_unpack_to_linear_memory",
       "let vv: Vec<Val> = (100..$1).into_iter().map(|u| U32Val::from(u).to_val()).collect();"
       "let v = HostVec::from_vec(vv).unwrap();"
       "let args = HostVec::from_vec(vec![host.add_host_object(v).unwrap().to_val(),"
       " U32Val::from($2).to_val(), U32Val::from($3).to_val()])?;"},
      {"bytes_new_from_linear_memory", two_values},
      {"string_new_from_linear_memory", two_values},
      {"symbol_new_from_linear_memory", two_values},
      {"bytes_copy_from_linear_memory",
       "let bo = host.add_host_object(ScBytes::try_from(vec![5; $1 as usize]).unwrap()).unwrap();"
       "let args = HostVec::from_vec(vec![bo.to_val(), U32Val::from(0).to_val(),"
       " U32Val::from($2).to_val(), U32Val::from($3).to_val()])?;"},
      {"bytes_copy_to_linear_memory",
       "let bo = host.add_host_object(ScBytes::try_from(vec![5; $1 as usize]).unwrap()).unwrap();"
       "let args = HostVec::from_vec(vec![bo.to_val(), U32Val::from(0).to_val(),"
       " U32Val::from($2).to_val(), U32Val::from($3).to_val()])?;"},
      {"string_copy_to_linear_memory",
       "let so = host.add_host_object(ScString::try_from(vec![5; $1 as usize]).unwrap()).unwrap();"
       "let args = HostVec::from_vec(vec![so.to_val(), U32Val::from(0).to_val(),"
       " U32Val::from($2).to_val(), U32Val::from($3).to_val()])?;"},
      {"symbol_copy_to_linear_memory",
       "let syo = host.add_host_object(ScSymbol::try_from(vec![5; $1 as usize]).unwrap())"
       ".unwrap();"
       "let args = HostVec::from_vec(vec![syo.to_val(), U32Val::from(0).to_val(),"
       " U32Val::from($2).to_val(), U32Val::from($3).to_val()])?;"},
  };
  const std::string full_map =
      "let vv: Vec<(Val, Val)> = ('1'..='6').chain('a'..='z').map(|c| "
      "SymbolSmall::try_from_str(c.to_string().repeat(8).as_str()).unwrap().to_val())"
      ".zip((100..132u32).into_iter().map(|u| U32Val::from(u).to_val())).collect();";
  // Takes the repeat count as text because it is pasted into Rust source. The count matches the
  // length in the slice used: 8 for the slice at 256, 9 for the one at 264. The failure then comes
  // from the slice's range and not from a key of another length.
  auto one_entry_map = [](std::string_view r) {
    return "let vv: Vec<(Val, Val)> = vec![(SymbolSmall::try_from_str('k'.to_string().repeat(" +
           std::string(r) + ").as_str()).unwrap().to_val(), U32Val::from(999).to_val(),)];";
  };
  const std::string ok = "assert!(res.is_ok());";
  // The searched key `kkkkkkkk` is number 16 counted from zero: the digits 1 to 6 take 0 to 5, `a`
  // is 6, and `k` is ten letters further on.
  const std::string index =
      "assert_eq!(res?.get_payload(), U32Val::from(16).to_val().get_payload());";
  // Expected where a value is read from 65024 in loadmem2, the region filled with i64::MAX. The
  // range itself is within the memory, so the error concerns the value.
  const std::string invalid =
      "assert!(HostError::result_matches_err(res, (ScErrorType::Value, "
      "ScErrorCode::InvalidInput)));";
  // Expected when a range leaves the linear memory, whether it starts at 65536 or merely ends
  // beyond it.
  const std::string bounds =
      "assert!(HostError::result_matches_err(res, (ScErrorType::WasmVm, "
      "ScErrorCode::IndexBounds)));";
  // Same code as the bounds check but another type: here the host object is too short, one byte
  // less than the length asked for, while the memory range fits.
  const std::string object =
      "assert!(HostError::result_matches_err(res, (ScErrorType::Object, "
      "ScErrorCode::IndexBounds)));";

  struct Row {
    std::size_t generator;  // index into generators()
    std::string test;
    // fragments[0] fills $1, fragments[1] fills $2 and so on. A fragment may be a whole statement,
    // as the map for $1 in the unpack rows, and must not contain a `$`.
    std::vector<std::string> fragments;
    std::string check;
  };
  // clang-format off
  const Row rows[] = {
      {0, "test_calling_map_new_from_linear_memory_with_good_slices_ok",      {"0u64 as u32", "65024u64 as u32", "32"}, ok},
      {0, "test_calling_symbol_index_in_linear_memory_with_good_slices_ok",   {"0u64 as u32", "32"}, index},
      {0, "test_calling_map_unpack_to_linear_memory_with_good_slices_ok",     {full_map, "0u64 as u32", "65024u64 as u32", "32"}, ok},
      {0, "test_calling_map_new_from_linear_memory_with_bad_key_ptr",         {"256u64 as u32", "65024u64 as u32", "1"}, bounds},
      {0, "test_calling_symbol_index_in_linear_memory_with_bad_key_ptr",      {"256u64 as u32", "1"}, bounds},
      {0, "test_calling_map_unpack_to_linear_memory_with_bad_key_ptr",        {one_entry_map("8"), "256u64 as u32", "65024u64 as u32", "1"}, bounds},
      {0, "test_calling_map_new_from_linear_memory_with_bad_key_length",      {"264u64 as u32", "65024u64 as u32", "1"}, bounds},
      {0, "test_calling_symbol_index_in_linear_memory_with_bad_key_length",   {"264u64 as u32", "1"}, bounds},
      {0, "test_calling_map_unpack_to_linear_memory_with_bad_key_length",     {one_entry_map("9"), "264u64 as u32", "65024u64 as u32", "1"}, bounds},

      {1, "test_calling_map_new_from_linear_memory_with_good_val_data_ok",    {"0u64 as u32", "65280u64 as u32", "32"}, ok},
      {1, "test_calling_vec_new_from_linear_memory_with_good_val_data_ok",    {"65280u64 as u32", "32"}, ok},
      {1, "test_calling_map_unpack_to_linear_memory_with_good_val_data_ok",   {full_map, "0u64 as u32", "65280u64 as u32", "32"}, ok},
      {1, "test_calling_vec_unpack_to_linear_memory_with_good_val_data_ok",   {"132u32", "65280u64 as u32", "32"}, ok},
      {1, "test_calling_map_new_from_linear_memory_with_invalid_vals",        {"0u64 as u32", "65024u64 as u32", "32"}, invalid},
      {1, "test_calling_vec_new_from_linear_memory_with_invalid_vals",        {"65024u64 as u32", "32"}, invalid},
      {1, "test_calling_map_new_from_linear_memory_with_pos_out_of_range",    {"0u64 as u32", "65536u64 as u32", "32"}, bounds},
      {1, "test_calling_vec_new_from_linear_memory_with_pos_out_of_range",    {"65536u64 as u32", "32"}, bounds},
      {1, "test_calling_map_unpack_to_linear_memory_with_pos_out_of_range",   {full_map, "0u64 as u32", "65536u64 as u32", "32"}, bounds},
      {1, "test_calling_vec_unpack_to_linear_memory_with_pos_out_of_range",   {"132u32", "65536u64 as u32", "32"}, bounds},
      {1, "test_calling_map_new_from_linear_memory_with_length_too_long",     {"0u64 as u32", "65280u64 as u32", "33"}, bounds},
      {1, "test_calling_vec_new_from_linear_memory_with_length_too_long",     {"65280u64 as u32", "33"}, bounds},
      {1, "test_calling_map_unpack_to_linear_memory_with_length_too_long",    {full_map, "0u64 as u32", "65280u64 as u32 + 1", "32"}, bounds},
      {1, "test_calling_vec_unpack_to_linear_memory_with_length_too_long",    {"133u32", "65280u64 as u32", "33"}, bounds},

      {2, "test_calling_bytes_new_from_linear_memory_with_good_inputs_ok",     {"65280u64 as u32", "32u64 as u32"}, ok},
      {2, "test_calling_string_new_from_linear_memory_with_good_inputs_ok",    {"65280u64 as u32", "32u64 as u32"}, ok},
      {2, "test_calling_symbol_new_from_linear_memory_with_good_inputs_ok",    {"65280u64 as u32", "32u64 as u32"}, ok},
      {2, "test_calling_bytes_copy_from_linear_memory_with_good_inputs_ok",    {"256u64", "65280u64 as u32", "256u64 as u32"}, ok},
      {2, "test_calling_bytes_copy_to_linear_memory_with_good_inputs_ok",      {"256u64", "65280u64 as u32", "256u64 as u32"}, ok},
      {2, "test_calling_string_copy_to_linear_memory_with_good_inputs_ok",     {"256u64", "65280u64 as u32", "256u64 as u32"}, ok},
      {2, "test_calling_symbol_copy_to_linear_memory_with_good_inputs_ok",     {"32u64", "65280u64 as u32", "32u64 as u32"}, ok},
      {2, "test_calling_bytes_copy_to_linear_memory_with_not_enough_bytes",    {"(256u64 - 1)", "65280u64 as u32", "256u64 as u32"}, object},
      {2, "test_calling_string_copy_to_linear_memory_with_not_enough_bytes",   {"(256u64 - 1)", "65280u64 as u32", "256u64 as u32"}, object},
      {2, "test_calling_symbol_copy_to_linear_memory_with_not_enough_bytes",   {"(32u64 - 1)", "65280u64 as u32", "32u64 as u32"}, object},
      {2, "test_calling_bytes_new_from_linear_memory_with_bytes_pos_oob",      {"65536u64 as u32", "32u64 as u32"}, bounds},
      {2, "test_calling_string_new_from_linear_memory_with_bytes_pos_oob",     {"65536u64 as u32", "32u64 as u32"}, bounds},
      {2, "test_calling_symbol_new_from_linear_memory_with_bytes_pos_oob",     {"65536u64 as u32", "32u64 as u32"}, bounds},
      {2, "test_calling_bytes_copy_from_linear_memory_with_bytes_pos_oob",     {"256u64", "65536u64 as u32", "256u64 as u32"}, bounds},
      {2, "test_calling_bytes_copy_to_linear_memory_with_bytes_pos_oob",       {"256u64", "65536u64 as u32", "256u64 as u32"}, bounds},
      {2, "test_calling_string_copy_to_linear_memory_with_bytes_pos_oob",      {"256u64", "65536u64 as u32", "256u64 as u32"}, bounds},
      {2, "test_calling_symbol_copy_to_linear_memory_with_bytes_pos_oob",      {"32u64", "65536u64 as u32", "32u64 as u32"}, bounds},
      {2, "test_calling_bytes_new_from_linear_memory_with_bytes_length_oob",   {"(65536u64 - 32u64 + 1) as u32", "32u64 as u32"}, bounds},
      {2, "test_calling_string_new_from_linear_memory_with_bytes_length_oob",  {"(65536u64 - 32u64 + 1) as u32", "32u64 as u32"}, bounds},
      {2, "test_calling_symbol_new_from_linear_memory_with_bytes_length_oob",  {"(65536u64 - 32u64 + 1) as u32", "32u64 as u32"}, bounds},
      {2, "test_calling_bytes_copy_from_linear_memory_with_bytes_length_oob",  {"256u64", "(65280u64 + 1) as u32", "256u64 as u32"}, bounds},
      {2, "test_calling_bytes_copy_to_linear_memory_with_bytes_length_oob",    {"256u64", "(65280u64 + 1) as u32", "256u64 as u32"}, bounds},
      {2, "test_calling_string_copy_to_linear_memory_with_bytes_length_oob",   {"256u64", "(65280u64 + 1) as u32", "256u64 as u32"}, bounds},
      {2, "test_calling_symbol_copy_to_linear_memory_with_bytes_length_oob",   {"32u64", "(65536u64 - 32u64 + 1) as u32", "32u64 as u32"}, bounds},
  };
  // clang-format on

  std::vector<std::vector<Item>> outputs;
  for (const Generator& gen : generators()) outputs.push_back(items_of(gen.generate()));
  // One counter per generator, zeroed by the braces. The size has to follow the number of entries
  // in generators().
  std::size_t per_generator[3] = {};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.test);
    ++per_generator[row.generator];
    const Item* test = find_item(outputs[row.generator], row.test);
    ASSERT_NE(test, nullptr);
    const Shape* shape = nullptr;
    for (const Shape& s : shapes) {
      // rfind with position 0 tests only whether the name starts with the text. Including `_with_`
      // forces the whole function name to match and not just its beginning, so at most one shape
      // fits.
      if (row.test.rfind("test_calling_" + std::string(s.function) + "_with_", 0) == 0) shape = &s;
    }
    ASSERT_NE(shape, nullptr);
    std::string expected(shape->text);
    for (std::size_t i = row.fragments.size(); i-- > 0;) {  // last first: $1 never eats $10
      // Indexes start at 0 but holes at 1: for a row of three fragments the loop handles $3, $2,
      // $1. The countdown tests i before decrementing it, which keeps the unsigned index from
      // wrapping and skips the loop for an empty list.
      const std::string hole = "$" + std::to_string(i + 1);
      // Searches from the start after each replacement so that a hole used several times is filled
      // everywhere. This ends only because a fragment does not contain its own hole.
      for (auto at = expected.find(hole); at != std::string::npos; at = expected.find(hole)) {
        expected.replace(at, hole.size(), row.fragments[i]);
      }
    }
    // A remaining `$` means a hole without a fragment. Stopping here gives that reason instead of
    // a confusing token mismatch.
    ASSERT_EQ(expected.find('$'), std::string::npos) << "row has too few fragments";
    const TestParts parts = parts_of(*test);
    EXPECT_TRUE(tokens_match(parts.args, expected));
    EXPECT_TRUE(tokens_match(parts.checks, row.check));
  }
  // The table covers every emitted test.
  for (std::size_t g = 0; g < generators().size(); ++g) {
    // Every row was found by name above, so equal numbers mean that no generated test lacks a row.
    // A test added to a generator without one makes, for example, 15 items stand against 14 rows.
    EXPECT_EQ(per_generator[g], outputs[g].size()) << generators()[g].name;
  }
}

// In the value-data and bytes families the check depends on the family only.
TEST(FixedTests, ChecksFollowTheFamily) {
  // Key slices are left out because their check does not follow from the family: in the good case
  // symbol_index expects an index while the map functions expect plain success.
  struct Row {
    std::size_t generator;
    const char* suffix;
    const char* error;  // empty: the OK check
  };
  const Row rows[] = {
      {1, "_with_good_val_data_ok", ""},
      {1, "_with_invalid_vals", "(ScErrorType::Value, ScErrorCode::InvalidInput)"},
      {1, "_with_pos_out_of_range", "(ScErrorType::WasmVm, ScErrorCode::IndexBounds)"},
      {1, "_with_length_too_long", "(ScErrorType::WasmVm, ScErrorCode::IndexBounds)"},
      {2, "_with_good_inputs_ok", ""},
      {2, "_with_not_enough_bytes", "(ScErrorType::Object, ScErrorCode::IndexBounds)"},
      {2, "_with_bytes_pos_oob", "(ScErrorType::WasmVm, ScErrorCode::IndexBounds)"},
      {2, "_with_bytes_length_oob", "(ScErrorType::WasmVm, ScErrorCode::IndexBounds)"},
  };
  std::size_t seen = 0;
  for (const Row& row : rows) {
    const std::string expected =
        *row.error ? "assert!(HostError::result_matches_err(res, " + std::string(row.error) + "));"
                   : "assert!(res.is_ok());";
    // Goes over all tests of the generator for each suffix. The returned vector lives until the
    // loop ends, so the string_view of the name stays valid within it.
    for (const Item& test : items_of(generators()[row.generator].generate())) {
      const std::string_view name = test.name;
      // The length is compared first. Without that, the subtraction would wrap for a name shorter
      // than the suffix and substr would throw.
      if (name.size() < std::strlen(row.suffix) ||
          name.substr(name.size() - std::strlen(row.suffix)) != row.suffix) {
        continue;
      }
      ++seen;
      EXPECT_TRUE(tokens_match(parts_of(test).checks, expected)) << test.name;
    }
  }
  // Guards against a suffix that matches nothing, which would otherwise pass without a single
  // comparison. No suffix in the table is the ending of another, so each of the 14 + 24 tests is
  // counted once.
  EXPECT_EQ(seen, 14u + 24u);
}

// The two byte copies differ only in their names.
TEST(FixedTests, ByteCopiesShareTheirArguments) {
  const std::vector<Item> items = items_of(collected(generate_tests_for_bytes));
  std::size_t compared = 0;
  for (const Item& from : items) {
    const std::string prefix = "test_calling_bytes_copy_from_linear_memory";
    // Selects the copy_from side only; its partner is looked up by name.
    if (from.name.rfind(prefix, 0) != 0) continue;
    // Keeps the case's ending: `_with_bytes_pos_oob` is cut off behind the prefix and attached to
    // the copy_to name.
    const std::string to_name =
        "test_calling_bytes_copy_to_linear_memory" + from.name.substr(prefix.size());
    const Item* to = find_item(items, to_name);
    ASSERT_NE(to, nullptr) << to_name;
    // Compares the two generated streams with each other, not with a text. The builder names lie
    // in the frame and so do not get in the way.
    EXPECT_EQ(parts_of(from).args, parts_of(*to).args) << from.name;
    ++compared;
  }
  // The three pairs are the good, position and length cases. The check that follows covers the one
  // case without a partner: too short an object is tested only where bytes are copied out of it
  // into memory.
  EXPECT_EQ(compared, 3u);
  EXPECT_EQ(find_item(items, "test_calling_bytes_copy_from_linear_memory_with_not_enough_bytes"),
            nullptr);
}

// ---------------------------------------------------------------------------
// The macro: builders first, then the three families.

TokenStream input_for(const std::string& path) {
  // The span has to be the one given to literal_for in the test below, so that the macro and the
  // direct loader call start from the same literal.
  return testing_support::path_literal_input(path, Span{9});
}

TEST(LinearMemoryMacro, MissingFileGivesOneCompileErrorThenTheFixedTests) {
  TempDir dir;
  const std::string path = (dir.path() / "absent.json").string();
  // A description that cannot be loaded does not stop the expansion. The three families need no
  // input, so they are written in any case.
  const TokenStream out =
      expand(MacroId::generate_linear_memory_host_fn_tests, input_for(path)).output;
  auto error = load_root(literal_for(path, Span{9}));
  ASSERT_FALSE(error.ok());
  // The expected stream is put together in the macro's output order. Comparing it as a whole also
  // rules out additional trees before, between or after the parts.
  TokenStream expected = error.error().to_compile_error();
  expected.append(collected(generate_tests_for_malformed_key_slices));
  expected.append(collected(generate_tests_for_malformed_val_data));
  expected.append(collected(generate_tests_for_bytes));
  EXPECT_EQ(out, expected);
  // 9 + 14 + 24 functions; the compile error contributes none.
  EXPECT_EQ(items_of(out).size(), 47u);
}

TEST(LinearMemoryMacro, BuildersComeBeforeTheFamilies) {
  TempDir dir;
  const std::string path =
      dir.write("env.json", description_json({{"b", {{"3", "bytes_new_from_linear_memory", 2}}}}));
  // Goes through the file and the full macro, unlike the builder tests above, which call the
  // generator directly.
  const std::vector<Item> items =
      items_of(expand(MacroId::generate_linear_memory_host_fn_tests, input_for(path)).output);
  // One builder plus the 47 fixed tests. The fatal form protects the fixed indexes below.
  ASSERT_EQ(items.size(), 48u);
  EXPECT_EQ(items[0].name, "wasm_module_calling_bytes_new_from_linear_memory");
  EXPECT_FALSE(items[0].is_test);
  // The indexes mark where each part begins: 1 after the single builder, 1 + 9 = 10 for the value
  // data, 10 + 14 = 24 for the bytes, and 47 for the very last test.
  EXPECT_EQ(items[1].name, "test_calling_map_new_from_linear_memory_with_good_slices_ok");
  EXPECT_EQ(items[10].name, "test_calling_map_new_from_linear_memory_with_good_val_data_ok");
  EXPECT_EQ(items[24].name, "test_calling_bytes_new_from_linear_memory_with_good_inputs_ok");
  EXPECT_EQ(items[47].name, "test_calling_symbol_copy_to_linear_memory_with_bytes_length_oob");
}

}  // namespace
}  // namespace hostgen
