// Hostile inputs: every one must end as a compile error or a panic with its
// message, quickly, never as a crash, a hang or an exhausted stack. The big
// inputs are generated here at run time.
#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "call_macro_with_all_host_functions.h"
#include "hostgen.h"
#include "test_support.h"
#include "tokens/literal.h"

namespace hostgen {
namespace {

using testing_support::load_root;
using testing_support::TempDir;

using testing_support::kFileMacros;

// Generous bounds that only catch hangs and blow-ups (the suite also runs
// in a Debug build under the sanitizers), never a speed target.
constexpr double kHangGuardSeconds = 120;

double seconds_for(const std::function<void()>& f) {
  auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The macro input `"path"` with the literal at span 5.
TokenStream path_input(const std::string& path) {
  return testing_support::path_literal_input(path, Span{5});
}

// The compile errors anywhere in an expansion, as (message, span).
using FoundError = GeneratorError;
std::vector<FoundError> errors_of(const TokenStream& s) {
  return find_compile_errors(s);
}

// Counts the identifiers equal to `text` at any depth.
std::size_t count_idents(const TokenStream& s, std::string_view text) {
  std::size_t n = 0;
  for (const TokenTree& t : s) {
    if (t.is_group()) n += count_idents(t.group().stream(), text);
    if (t.is_ident() && t.ident().text() == text && !t.ident().is_raw()) ++n;
  }
  return n;
}

// The loader's message for `path`, or "<loaded>".
std::string load_message(const std::string& path) {
  Result<Root> r = load_root(PathLiteral{path, Span{5}});
  return r ? "<loaded>" : r.error().message;
}

// --- Description text builders ----------------------------------------------

using testing_support::description_json;

// A module of `count` functions `<prefix><i>` with correct positional export
// names, each taking one U32Val and returning Val.
std::string module_json(std::string_view name, std::string_view exp, std::size_t count,
                        std::string_view prefix = "f") {
  namespace enumeration = call_macro_with_all_host_functions;
  std::vector<std::string> functions;
  for (std::size_t i = 0; i < count; ++i) {
    functions.push_back(testing_support::function_json(
        std::string(prefix) + std::to_string(i), {"U32Val"}, "",
        enumeration::expected_export_name(i % enumeration::kMaxFunctionsPerModule), "Val"));
  }
  return testing_support::module_json(name, exp, functions);
}

// One function whose five name-like texts can be replaced, as raw JSON
// string bodies (escapes allowed).
struct NameSlots {
  std::string module = "m";
  std::string function = "f";
  std::string arg = "a";
  std::string arg_type = "U32Val";
  std::string ret = "Val";
};
std::string one_function_json(const NameSlots& n) {
  return description_json({testing_support::module_json(
      n.module, "m",
      {testing_support::function_json_args(n.function, {{n.arg, n.arg_type}}, "", "_", n.ret)})});
}

using testing_support::ManifestDirScope;

#if !defined(_WIN32)
using testing_support::run_shell;
#endif

// --- Files that are not descriptions ----------------------------------------

#if !defined(_WIN32)
// A FIFO is refused without waiting for a writer (opening one for reading
// would block until a writer appears). The load runs on another thread so
// that a regression fails the test instead of hanging it: on time-out a
// writer is opened, which releases the blocked reader.
TEST(HostileFiles, FifoIsRefusedWithoutWaiting) {
  TempDir dir;
  std::string fifo = (dir.path() / "env.json").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto pending = std::async(std::launch::async, [&] { return load_message(fifo); });
  if (pending.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    int w = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (w >= 0) ::close(w);
    ADD_FAILURE() << "loading a FIFO without a writer blocked";
  }
  EXPECT_EQ(pending.get(), "error reading file '" + fifo + "': not a regular file");

  // With a writer holding it open and a valid description written, it is
  // refused all the same: what a FIFO gives may not be what the next build reads.
  int w = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(w, 0);
  std::string doc = "{\"modules\":[]}";
  ASSERT_EQ(::write(w, doc.data(), doc.size()), static_cast<ssize_t>(doc.size()));
  EXPECT_EQ(load_message(fifo), "error reading file '" + fifo + "': not a regular file");
  ::close(w);
}
#endif

#if !defined(_WIN32)
// Devices and the other kinds of non-regular file; /dev/zero would never
// end if it were read.
TEST(HostileFiles, OpenAndReadFailuresAreCompileErrors) {
  TempDir dir;
  std::string file = dir.write("valid.json", "{\"modules\":[]}");
  std::string loop = (dir.path() / "loop").string();
  ASSERT_EQ(::symlink(loop.c_str(), loop.c_str()), 0);
  std::string long_name(5000, 'n');
  struct Case {
    std::string path;
    std::string expected;
  };
  const Case cases[] = {
      {"/dev/zero", "error reading file '/dev/zero': not a regular file"},
      {"/dev/null", "error reading file '/dev/null': not a regular file"},
      {dir.path().string(),
       "error parsing file '" + dir.path().string() + "': Is a directory (os error 21)"},
      {file + "/x", "error reading file '" + file + "/x': Not a directory (os error 20)"},
      {loop, "error reading file '" + loop + "': Too many levels of symbolic links (os error 40)"},
      {"/" + long_name,
       "error reading file '/" + long_name + "': File name too long (os error 36)"},
      {(dir.path() / "missing.json").string(), "error reading file '" +
                                                   (dir.path() / "missing.json").string() +
                                                   "': No such file or directory (os error 2)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(load_message(c.path), c.expected);
    // Every file-driven macro reports it at the literal.
    for (MacroId id : kFileMacros) {
      std::vector<FoundError> errors = errors_of(expand(id, path_input(c.path)).output);
      ASSERT_FALSE(errors.empty()) << macro_name(id) << " " << c.path;
      EXPECT_EQ(errors[0].message, c.expected) << macro_name(id);
      EXPECT_EQ(errors[0].span, Span{5}) << macro_name(id);
    }
  }
}
#endif

#if !defined(_WIN32)
TEST(HostileFiles, UnreadableFile) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads a file whatever its mode";
  TempDir dir;
  std::string file = dir.write("env.json", "{\"modules\":[]}");
  ASSERT_EQ(::chmod(file.c_str(), 0), 0);
  EXPECT_EQ(load_message(file),
            "error reading file '" + file + "': Permission denied (os error 13)");
}
#endif

#if !defined(_WIN32)
// The CLI's exit codes: 1 for compile errors, 101 for a panic.
TEST(HostileFiles, CliExitCodes) {
  TempDir dir;
  std::string fifo = (dir.path() / "env.json").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string cli = HOSTGEN_CLI_PATH;
  testing_support::ShellResult refused =
      run_shell("timeout 60 " + cli + " expand generate_call_macro_with_all_host_functions '\"" +
                fifo + "\"' </dev/null");
  EXPECT_EQ(refused.status, 1) << refused.output;
  EXPECT_NE(refused.output.find("error: error reading file '" + fifo + "': not a regular file"),
            std::string::npos)
      << refused.output;

  // Outside cargo a relative path is resolved against the current directory.
  testing_support::ShellResult relative =
      run_shell("cd " + dir.path().string() + " && env -u CARGO_MANIFEST_DIR timeout 60 " + cli +
                " expand generate_synth_wasm_expr_type '\"env.json\"' </dev/null");
  EXPECT_EQ(relative.status, 1) << relative.output;
  EXPECT_NE(relative.output.find("error: error reading file 'env.json': not a regular file"),
            std::string::npos)
      << relative.output;

  testing_support::ShellResult panicked =
      run_shell("timeout 60 " + cli +
                " expand generate_env_meta_consts "
                "'ledger_protocol_version: 20, pre_release_version: 0,'");
  EXPECT_EQ(panicked.status, 101) << panicked.output;
  EXPECT_NE(panicked.output.find("error: proc macro panicked"), std::string::npos);
}
#endif

// --- The manifest directory -------------------------------------------------

TEST(HostileEnvironment, ManifestDirUnsetOrNotUnicode) {
  TempDir dir;
  std::string abs = dir.write("env.json", "{\"modules\":[]}");
  const std::string prefix = "CARGO_MANIFEST_DIR environment variable is required to be set: ";
  struct Case {
    const char* value;  // nullptr: unset
    std::string panic;
  };
  const Case cases[] = {
    {nullptr, prefix + "environment variable not found"},
#if !defined(_WIN32)  // Windows keeps the environment in UTF-16: no invalid bytes
    {"/tmp/\xff\xfe/pkg",
     prefix + "environment variable was not valid unicode: \"/tmp/\\xFF\\xFE/pkg\""},
    {"/tmp/caf\xc3\xa9\xc3", prefix + "environment variable was not valid unicode: "
                                      "\"/tmp/caf\xc3\xa9\\xC3\""},
#endif
  };
  for (const Case& c : cases) {
    ManifestDirScope scope(c.value);
    for (MacroId id : kFileMacros) {
      try {
        (void)expand(id, path_input("env.json"));
        ADD_FAILURE() << macro_name(id) << ": no panic for a relative path";
      } catch (const Panic& p) {
        EXPECT_EQ(std::string(p.what()), c.panic) << macro_name(id);
      }
      // An absolute path never consults the variable.
      EXPECT_TRUE(errors_of(expand(id, path_input(abs)).output).empty()) << macro_name(id);
    }
  }
}

// --- Nesting and size -------------------------------------------------------

// A million open containers: refused at the reader's depth limit, at the
// container that passes it, with no recursion anywhere.
TEST(HostileDescription, DeepNestingStopsAtTheDepthLimit) {
  const std::string million_arrays(1'000'000, '[');
  std::string million_objects;
  for (int i = 0; i < 200'000; ++i) million_objects += "{\"a\":";
  struct Case {
    std::string name;
    std::string prefix;  // before the nesting
    const std::string* nesting;
    std::string expected;  // the reader's message
  };
  // Root object plus 127 containers is 128: the 127th opener fails. Its
  // column is prefix length + its position (1-based, in bytes).
  const std::string unknown = "{\"modules\":[],\"x\":";
  const std::string in_function =
      "{\"modules\":[{\"name\":\"m\",\"export\":\"m\",\"functions\":[{\"export\":\"_\",\"extra\":";
  const Case cases[] = {
      {"arrays in an unknown member", unknown, &million_arrays,
       "recursion limit exceeded at line 1 column " + std::to_string(unknown.size() + 127)},
      // Each level is 5 bytes and its `{` comes first.
      {"objects in an unknown member", unknown, &million_objects,
       "recursion limit exceeded at line 1 column " + std::to_string(unknown.size() + 126 * 5 + 1)},
      // Root, modules, module, functions, function: 5 open before the nesting.
      {"arrays in a function's unknown member", in_function, &million_arrays,
       "recursion limit exceeded at line 1 column " + std::to_string(in_function.size() + 123)},
      // A known member checks its type before any nesting.
      {"arrays where a string is expected", "{\"modules\":[{\"name\":", &million_arrays,
       "invalid type: sequence, expected a string at line 1 column 20"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    std::string path = dir.write("deep.json", c.prefix + *c.nesting);
    double s = seconds_for([&] {
      EXPECT_EQ(load_message(path), "error parsing file '" + path + "': " + c.expected) << c.name;
      std::vector<FoundError> errors = errors_of(
          expand(MacroId::generate_synth_dispatch_host_fn_tests, path_input(path)).output);
      ASSERT_FALSE(errors.empty()) << c.name;
      EXPECT_EQ(errors[0].message, "error parsing file '" + path + "': " + c.expected) << c.name;
    });
    EXPECT_LT(s, kHangGuardSeconds) << c.name;
  }
}

// A 100 MB string: kept whole as documentation, and reported at its end when
// it never closes.
TEST(HostileDescription, HundredMegabyteStrings) {
  const std::size_t kSize = 100u << 20;
  TempDir dir;
  std::string head =
      "{\"modules\":[{\"name\":\"m\",\"export\":\"m\",\"functions\":[{\"export\":\"_\","
      "\"name\":\"f\",\"args\":[],\"return\":\"Val\",\"docs\":\"";
  std::string text = head;
  text.reserve(head.size() + kSize + 16);
  text.append(kSize, 'd');
  std::string unterminated_path = dir.write("open.json", text);
  text += "\"}]}]}";
  std::string path = dir.write("docs.json", text);
  text = std::string();

  double s = seconds_for([&] {
    Result<Root> root = load_root(PathLiteral{path, Span{5}});
    ASSERT_TRUE(root) << root.error().message;
    ASSERT_EQ(root.value().modules.at(0).functions.at(0).docs->size(), kSize);
    EXPECT_EQ(load_message(unterminated_path),
              "error parsing file '" + unterminated_path +
                  "': EOF while parsing a string at line 1 column " +
                  std::to_string(head.size() + kSize));
    for (MacroId id : kFileMacros) {
      EXPECT_TRUE(errors_of(expand(id, path_input(path)).output).empty()) << macro_name(id);
    }
  });
  EXPECT_LT(s, kHangGuardSeconds);
}

// 100,000 functions in 25 full-size modules: every macro expands all of
// them. The enumeration names every function once.
TEST(HostileDescription, HundredThousandFunctions) {
  std::vector<std::string> modules;
  for (int m = 0; m < 25; ++m) {
    std::string name = "mod" + std::to_string(m);
    modules.push_back(module_json(name, "e" + std::to_string(m), 4000, name + "_f"));
  }
  TempDir dir;
  std::string path = dir.write("env.json", description_json(modules));
  modules.clear();
  for (MacroId id : kFileMacros) {
    TokenStream out;
    double s = seconds_for([&] { out = expand(id, path_input(path)).output; });
    EXPECT_LT(s, kHangGuardSeconds) << macro_name(id);
    EXPECT_TRUE(errors_of(out).empty()) << macro_name(id);
    if (id == MacroId::generate_call_macro_with_all_host_functions) {
      EXPECT_EQ(count_idents(out, "mod0_f0"), 1u);
      EXPECT_EQ(count_idents(out, "mod24_f3999"), 1u);
    }
  }
}

// The enumeration allows every one- and two-character export name and no
// more; the other macros have no such limit.
TEST(HostileDescription, ModuleSizeLimitOfTheEnumeration) {
  TempDir dir;
  const std::size_t limit = call_macro_with_all_host_functions::kMaxFunctionsPerModule;
  ASSERT_EQ(limit, 4032u);
  for (std::size_t count : {limit, limit + 1, std::size_t{5000}}) {
    std::string path = dir.write("env" + std::to_string(count) + ".json",
                                 description_json({module_json("big", "b", count)}));
    // The literal as written: a relative path, resolved against the manifest dir.
    ManifestDirScope scope(dir.path().string());
    std::string written = "env" + std::to_string(count) + ".json";
    std::vector<FoundError> errors = errors_of(
        expand(MacroId::generate_call_macro_with_all_host_functions, path_input(written)).output);
    if (count <= limit) {
      EXPECT_TRUE(errors.empty()) << count;
    } else {
      ASSERT_EQ(errors.size(), 1u) << count;
      EXPECT_EQ(errors[0].message, "too many functions in module 'big' in '" + written +
                                       "': have " + std::to_string(count) + ", limit is 4032");
      EXPECT_EQ(errors[0].span, Span{5});
    }
    for (MacroId id :
         {MacroId::generate_synth_wasm_expr_type, MacroId::generate_synth_dispatch_host_fn_tests,
          MacroId::generate_linear_memory_host_fn_tests}) {
      EXPECT_TRUE(errors_of(expand(id, path_input(path)).output).empty())
          << macro_name(id) << count;
    }
  }
}

// --- Names ------------------------------------------------------------------

// Names become identifiers: keywords are emitted as they are; a name that
// starts with a digit or holds a NUL is a panic with the identifier's
// message, followed by the member that holds the text and where its value
// starts; invalid UTF-8 never gets past the reader.
TEST(HostileDescription, NamesThatAreNoIdentifiers) {
  struct Case {
    std::string what;
    NameSlots names;
    std::string panic;  // empty: expands
    std::string place;  // the member named after the message
    std::string value;  // the member's JSON text, whose value the place points at
  };
  auto with = [](std::string NameSlots::*slot, std::string text) {
    NameSlots n;
    n.*slot = std::move(text);
    return n;
  };
  const Case cases[] = {
      {"NUL in a module name", with(&NameSlots::module, "a\\u0000b"),
       "`\"a\\0b\"` is not a valid identifier", "module name", R"("name": "a\u0000b")"},
      {"NUL in a function name", with(&NameSlots::function, "\\u0000"),
       "`\"\\0\"` is not a valid identifier", "function name", R"("name": "\u0000")"},
      {"NUL in an argument name", with(&NameSlots::arg, "x\\u0000"),
       "`\"x\\0\"` is not a valid identifier", "argument name of function \"f\"",
       R"("name": "x\u0000")"},
      {"digit-led type", with(&NameSlots::arg_type, "1x"), "`\"1x\"` is not a valid identifier",
       "argument type of function \"f\"", R"("type": "1x")"},
      {"digit-led function", with(&NameSlots::function, "9lives"),
       "`\"9lives\"` is not a valid identifier", "function name", R"("name": "9lives")"},
      {"empty return type", with(&NameSlots::ret, ""), "`\"\"` is not a valid identifier",
       "return type of function \"f\"", R"("return": "")"},
      {"keyword names", NameSlots{"fn", "match", "type", "Val", "Val"}, "", "", ""},
  };
  TempDir dir;
  for (const Case& c : cases) {
    const std::string text = one_function_json(c.names);
    std::string path = dir.write("env.json", text);
    try {
      TokenStream out =
          expand(MacroId::generate_call_macro_with_all_host_functions, path_input(path)).output;
      EXPECT_TRUE(c.panic.empty()) << c.what << ": expanded";
      EXPECT_TRUE(errors_of(out).empty()) << c.what;
      for (const char* kw : {"fn", "match", "type"}) {
        EXPECT_GE(count_idents(out, kw), 1u) << c.what << " " << kw;
      }
    } catch (const Panic& p) {
      ASSERT_NE(text.find(c.value), std::string::npos) << c.what;
      const std::size_t column = text.find(c.value) + c.value.find(": \"") + 3;
      EXPECT_EQ(std::string(p.what()),
                c.panic + " (" + c.place + " at " + path + ":1:" + std::to_string(column) + ")")
          << c.what;
    }
  }

  // Raw invalid UTF-8: the reader's error at the offending byte.
  std::string path = dir.write("bad.json", "{\"modules\":[{\"name\":\"a\xff\",\"export\":\"m\"}]}");
  EXPECT_EQ(load_message(path),
            "error parsing file '" + path + "': invalid UTF-8 at line 1 column 23");
}

// --- Printing -------------------------------------------------------------

// Inputs the token fuzzer found whose printed form lexed to other tokens.
TEST(HostilePrinting, FuzzFindingsPrintBack) {
  const char* const cases[] = {
      "-// comment\n-",  // a comment after a punct: the punct is Alone
      "-/* c */-",
      "x;/y",  // a Joint `;` must not be followed by a line break
      "{ a;= b }",
      "1\r\r.=",  // `1.=` would lex as the float `1.` then `=`
      "f!3\r.->x",      "01 ./a", "1 . 2", "1 .. 2", "t.0 .x",
  };
  for (const char* text : cases) {
    TokenStream tokens = testing_support::lex_ok(text);
    for (const std::string& printed : {print_pretty(tokens), print_compact(tokens)}) {
      auto again = lex(printed);
      ASSERT_TRUE(again) << text << " printed as " << printed;
      EXPECT_EQ(again.value(), tokens) << text << " printed as " << printed;
    }
  }
  TokenStream minus = testing_support::lex_ok("-// c\n-");
  ASSERT_EQ(minus.size(), 2u);
  EXPECT_EQ(minus[0].punct().spacing(), Spacing::Alone);
}

// --- Macro input ------------------------------------------------------------

TEST(HostileMacroInput, ExtremelyLongInputs) {
  // A million tokens after the path literal: refused at the first of them.
  std::string tail;
  for (int i = 0; i < 1'000'000; ++i) tail += " x";
  auto path_call = lex("\"env.json\"" + tail, LexOptions{true});
  ASSERT_TRUE(path_call);
  double s = seconds_for([&] {
    for (MacroId id : kFileMacros) {
      std::vector<FoundError> errors = errors_of(expand(id, path_call.value()).output);
      ASSERT_EQ(errors.size(), 1u);
      EXPECT_EQ(errors[0].message, "unexpected token");
      EXPECT_EQ(errors[0].span, Span{12});  // offset 11 + 1: the first `x`
    }
    auto meta =
        lex("ledger_protocol_version: 21, pre_release_version: 0," + tail, LexOptions{true});
    ASSERT_TRUE(meta);
    std::vector<FoundError> errors =
        errors_of(expand(MacroId::generate_env_meta_consts, meta.value()).output);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].message, "unexpected token");
    EXPECT_EQ(errors[0].span, Span{54});
  });
  EXPECT_LT(s, kHangGuardSeconds);

#if !defined(_WIN32)  // Windows paths: platform_test.cpp
  // A 10 MB path: the operating system's error, at the literal.
  std::string huge_path = "/" + std::string(10u << 20, 'p');
  std::vector<FoundError> errors =
      errors_of(expand(MacroId::generate_synth_wasm_expr_type, path_input(huge_path)).output);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].message,
            "error reading file '" + huge_path + "': File name too long (os error 36)");
#endif

  // A million nested delimiters never reach a recursive consumer: the lexer
  // refuses them.
  auto deep = lex(std::string(1'000'000, '(') + std::string(1'000'000, ')'));
  ASSERT_FALSE(deep);
  EXPECT_EQ(deep.error().message, "delimiters nested too deeply");
}

// A literal forwarded through many `macro_rules!` layers arrives wrapped in
// that many None-delimited groups.
TEST(HostileMacroInput, LiteralInsideManyNoneGroups) {
  TempDir dir;
  std::string path = dir.write("env.json", "{\"modules\":[]}");
  TokenStream in = path_input(path);
  for (int i = 0; i < 256; ++i) {
    TokenStream wrapped;
    wrapped.push(Group(Delimiter::None, std::move(in)));
    in = std::move(wrapped);
  }
  for (MacroId id : kFileMacros) {
    EXPECT_TRUE(errors_of(expand(id, in).output).empty()) << macro_name(id);
  }
}

}  // namespace
}  // namespace hostgen
