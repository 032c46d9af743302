// `hostgen check` against the macros themselves: over the fixtures, the fuzz
// seeds and a table of hostile names in every place a name can stand, each
// file-driven macro is expanded for real, and check must report an error
// whenever any macro panics or emits a compile error, must name exactly the
// macros that panic on an identifier, and must be silent of errors when all
// four expand cleanly.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "error.h"
#include "lint/identifier_uses.h"
#include "lint/lint.h"
#include "macros.h"
#include "test_support.h"
#include "tokens/literal.h"

namespace hostgen::cli {
namespace {

using testing_support::TempDir;

using testing_support::kFileMacros;

// How one macro ended on one description.
struct Outcome {
  bool panicked = false;
  std::vector<std::string> compile_errors;
};

void collect_errors(const TokenStream& s, std::vector<std::string>& out) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i].is_group()) collect_errors(s[i].group().stream(), out);
    if (s[i].is_ident() && s[i].ident().text() == "compile_error" && i + 2 < s.size() &&
        s[i + 2].is_group() && !s[i + 2].group().stream().empty()) {
      const TokenStream& arg = s[i + 2].group().stream();
      out.push_back(string_value(arg[0].literal().text()).value_or("<not a string>"));
    }
  }
}

Outcome run_macro(MacroId id, const std::string& path) {
  TokenStream input;
  input.push(Literal::string(path));
  Outcome o;
  try {
    collect_errors(expand(id, input).output, o.compile_errors);
  } catch (const Panic&) {
    o.panicked = true;
  }
  return o;
}

// The macros that check's invalid-identifier errors say panic.
lint::MacroSet named_as_panicking(const std::vector<Diagnostic>& diagnostics) {
  lint::MacroSet named = 0;
  for (const Diagnostic& d : diagnostics) {
    if (d.code != "invalid-identifier") continue;
    for (MacroId id : kFileMacros) {
      if (d.message.find(std::string(macro_name(id))) != std::string::npos) {
        named |= lint::macro_bit(id);
      }
    }
  }
  return named;
}

// Gives whether the description failed to load, so that callers can tell
// their corpus exercised that path.
// The loader's message as the macros give it, from check's diagnostic of a
// load failure: check shows the reader's text at its span ("trailing comma"
// at 2:48), where the macros say "error parsing file 'P': trailing comma at
// line 2 column 48" (columns in bytes), and says "cannot read 'P': ..." and
// "cannot parse 'P': ..." for "error reading file 'P': ..." and "error
// parsing file 'P': ...".
std::string as_the_macros_say(const Diagnostic& d, const std::string& path, const LineIndex& lines,
                              bool column_zero) {
  if (d.primary) {
    // The reader says column 0 for a place before a line's first byte (an
    // empty text's end); the span's start is that byte then.
    const json::Position at = lines.char_position(d.primary->at.begin);
    const std::size_t column = at.column == 1 && column_zero ? 0 : at.column;
    return "error parsing file '" + path + "': " + d.message + " at line " +
           std::to_string(at.line) + " column " + std::to_string(column);
  }
  for (auto [shown, said] :
       {std::pair<std::string, std::string>{"cannot read ", "error reading file "},
        {"cannot parse ", "error parsing file "}}) {
    if (d.message.rfind(shown, 0) == 0) return said + d.message.substr(shown.size());
  }
  ADD_FAILURE() << "a load error worded as no load error is: " << d.message;
  return d.message;
}

bool expect_agreement(const std::string& path) {
  SCOPED_TRACE(path);
  const lint::CheckResult checked = lint::check_description(path);
  const std::vector<Diagnostic>& diagnostics = checked.diagnostics;
  std::size_t errors = 0;
  std::string load_message, load_message_column_zero;
  for (const Diagnostic& d : diagnostics) {
    if (d.level != Level::Error) continue;
    ++errors;
    if (d.code == "read" || d.code == "parse") {
      load_message = as_the_macros_say(d, path, checked.lines, false);
      load_message_column_zero = as_the_macros_say(d, path, checked.lines, true);
    }
  }
  const lint::MacroSet named = named_as_panicking(diagnostics);
  bool any_failed = false;
  for (MacroId id : kFileMacros) {
    SCOPED_TRACE(std::string(macro_name(id)));
    const Outcome o = run_macro(id, path);
    any_failed |= o.panicked || !o.compile_errors.empty();
    const bool said_to_panic = (named & lint::macro_bit(id)) != 0;
    if (o.panicked) {
      EXPECT_TRUE(said_to_panic) << "the macro panics; check does not say so";
    }
    if (said_to_panic && !o.panicked) {
      // Only the enumeration stops before it forms identifiers: at an
      // export-name violation, which check reports too.
      EXPECT_EQ(id, MacroId::generate_call_macro_with_all_host_functions)
          << "check says the macro panics; it does not";
      EXPECT_FALSE(o.compile_errors.empty());
    }
    // A description that does not load is the same error everywhere.
    for (const std::string& e : o.compile_errors) {
      if (!load_message.empty() && e != load_message_column_zero) {
        EXPECT_EQ(e, load_message);
      }
    }
  }
  EXPECT_EQ(any_failed, errors > 0)
      << "a macro failed: " << any_failed << "; check's errors: " << errors;
  return !load_message.empty();
}

std::vector<std::string> json_files_in(const std::string& dir) {
  std::vector<std::string> out;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() == ".json") out.push_back(entry.path().string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST(CheckAgreesWithMacros, OnFixturesAndFuzzSeeds) {
  const std::string root = HOSTGEN_SOURCE_DIR;
  std::vector<std::string> files = {root + "/examples/env.json"};
  for (const char* dir : {"/tests/data/check", "/tests/data/description", "/tests/data/enumeration",
                          "/fuzz/corpus/fuzz_macros", "/fuzz/corpus/fuzz_description"}) {
    for (const std::string& f : json_files_in(root + dir)) files.push_back(f);
  }
  ASSERT_GT(files.size(), 30u);
  std::size_t not_loading = 0;
  for (const std::string& f : files) not_loading += expect_agreement(f) ? 1 : 0;
  EXPECT_GE(not_loading, 10u);
}

// Documents the hostile-input tests build: nesting past the reader's limit,
// invalid UTF-8, trailing content, a module past the enumeration's limit,
// a function of many object arguments.
TEST(CheckAgreesWithMacros, OnHostileDocuments) {
  TempDir dir;
  std::string function = "{\"export\": \"_\", \"name\": \"f\", \"args\": [";
  for (int i = 0; i < 300; ++i) {
    function += std::string(i ? ", " : "") + "{\"name\": \"a" + std::to_string(i) +
                "\", \"type\": \"VecObject\"}";
  }
  function += "], \"return\": \"Void\"}";
  std::string full = "{\"modules\": [{\"name\": \"m\", \"export\": \"m\", \"functions\": [";
  for (int i = 0; i < 4033; ++i) {
    full += std::string(i ? ", " : "") +
            "{\"export\": \"_\", \"name\": \"f\", \"args\": [], \"return\": \"Void\"}";
  }
  full += "]}]}";
  const std::vector<std::string> documents = {
      "{\"modules\": [], \"x\": " + std::string(1000, '[') + std::string(1000, ']') + "}",
      "{\"modules\": [{\"name\": \"a\xff\", \"export\": \"m\", \"functions\": []}]}",
      "{\"modules\": []} x",
      full,
      "{\"modules\": [{\"name\": \"m\", \"export\": \"m\", \"functions\": [" + function + "]}]}",
  };
  std::size_t n = 0;
  for (const std::string& d : documents) {
    expect_agreement(dir.write("doc" + std::to_string(n++) + ".json", d));
  }
}

// One function in one module; every text below goes, in turn, into every
// slot of every shape. The shapes are the forms the macros treat apart:
// an in-range function with an object argument, one out of protocol range,
// the expression macro's constant, existing-or-sub and subtype forms, a
// linear-memory function, and the function the invalid-handle tests skip.
TEST(CheckAgreesWithMacros, OnHostileNamesInEveryPlace) {
  struct Shape {
    std::string name;
    std::vector<std::pair<std::string, std::string>> args;
    std::string ret;
    std::string bounds;
  };
  const std::vector<Shape> shapes = {
      {"f", {{"a", "U32Val"}, {"o", "VecObject"}}, "Val", ""},
      {"f", {{"a", "U32Val"}, {"o", "VecObject"}}, "Val", ", \"min_supported_protocol\": 22"},
      {"x_const", {{"x", "u32"}}, "Bool", ""},
      {"existing_or_sub_expr", {{"i", "u8"}, {"x", "Val"}}, "Val", ""},
      {"sub_Bool", {{"s", "Bool"}, {"t", "BytesObject"}}, "Val", ""},
      {"get_linear_memory", {{"a", "U32Val"}, {"o", "MapObject"}}, "Void", ""},
      {"recover_key_ecdsa_secp256k1", {{"a", "BytesObject"}, {"b", "U32Val"}}, "Val", ""},
  };
  const std::vector<std::string> texts = {
      "ok",        "r#fn",       "$crate",       "sleep-for", "",  "Vec<u8>", "\\ud83e\\udd80",
      "a\\u0000b", "1x",         "fn",           "self",      "_", "\\u00e9", "e\\u0301",
      "x\\u200b",  "Val\\u2066", "SymbolObject", "u8",
  };
  enum Slot { ModuleName, FunctionName, Arg0Name, Arg0Type, Arg1Type, Return, kSlots };
  TempDir dir;
  std::size_t n = 0;
  for (const Shape& shape : shapes) {
    for (const std::string& text : texts) {
      for (int slot = 0; slot < kSlots; ++slot) {
        auto pick = [&](Slot s, const std::string& normal) { return slot == s ? text : normal; };
        std::string args;
        for (std::size_t i = 0; i < shape.args.size(); ++i) {
          const std::string name =
              i == 0 ? pick(Arg0Name, shape.args[i].first) : shape.args[i].first;
          const std::string type = pick(i == 0 ? Arg0Type : Arg1Type, shape.args[i].second);
          args += std::string(i ? ", " : "") + "{\"name\": \"" + name + "\", \"type\": \"" + type +
                  "\"}";
        }
        const std::string json = "{\"modules\": [{\"name\": \"" + pick(ModuleName, "m") +
                                 "\", \"export\": \"m\", \"functions\": [{\"export\": \"_\", "
                                 "\"name\": \"" +
                                 pick(FunctionName, shape.name) + "\", \"args\": [" + args +
                                 "], \"return\": \"" + pick(Return, shape.ret) + "\"" +
                                 shape.bounds + "}]}]}";
        expect_agreement(dir.write("case" + std::to_string(n++) + ".json", json));
      }
    }
  }
}

}  // namespace
}  // namespace hostgen::cli
