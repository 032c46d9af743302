// The description records: mapping from JSON in both forms, the mapping's
// messages, locating the file, the loader's messages and the read log.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "hostgen.h"
#include "path.h"
#include "test_support.h"

namespace hostgen {
namespace {

using testing_support::literal_for;
using testing_support::load_root;
using testing_support::TempDir;

// Kept without a trailing slash, because tests append a slash and a file name, set it as the
// manifest directory, or load it as it stands to provoke the error for a directory.
const std::string kData = std::string(HOSTGEN_SOURCE_DIR) + "/tests/data/description";

using ManifestDir = testing_support::ManifestDirScope;

// The loader's error message, or "loaded" when it succeeded.
std::string load_message(const std::string& path) {
  // The path is wrapped as a macro literal, so a relative one goes through the manifest directory
  // and needs a ManifestDir scope in the calling test.
  Result<Root> r = load_root(literal_for(path));
  if (r) return "loaded";
  // This check runs on every failing load, so tests that only compare messages also verify where
  // the error is reported.
  EXPECT_EQ(r.error().span, Span{7}) << "errors are located at the literal";
  return r.error().message;
}

// Line and column of a record's position in the text indexed by `lines`.
std::pair<std::size_t, std::size_t> line_column(const LineIndex& lines, SourcePosition at) {
  // A non-fatal check, since gtest's ASSERT macros return void and cannot be used in a function
  // that returns a value.
  EXPECT_TRUE(at.known());
  json::Position p = lines.char_position(at.offset);
  return {p.line, p.column};
}
using LineColumn = std::pair<std::size_t, std::size_t>;

// Everything a mapping gave: every record's fields and positions, the
// skipped members, or the error.
std::string dump(const Result<Root, json::Error>& r, const std::vector<SkippedMember>& skipped) {
  std::string out;
  // An unknown position prints as "@- " and a known one as its offset, so a value at offset 0 ("@0
  // ") stays distinct from an absent member.
  auto at = [&](const SourcePosition& p) {
    out += p.known() ? "@" + std::to_string(p.offset) + " " : "@- ";
  };
  // Skipped members come before the result is looked at, so a document that fails halfway is also
  // compared on what was skipped up to the failure.
  for (const SkippedMember& m : skipped) {
    out += "skipped " + std::string(m.record) + "." + m.key + " ";
    at(m.at);
  }
  // The message carries line and column, so comparing dumps of two failures compares their places
  // too.
  if (!r) return out + r.error().message();
  for (const Module& m : r.value().modules) {
    out += "\nmodule " + m.name + " " + m.export_ + " ";
    for (const SourcePosition* p : {&m.at, &m.name_at, &m.export_at, &m.functions_at}) at(*p);
    for (const Function& f : m.functions) {
      // Present docs get the prefix "docs:", which keeps a document string of "-" (printed
      // "docs:-") apart from absent docs (printed "-"). Protocols need no prefix, as a number
      // never prints as "-".
      out += "\n fn " + f.export_ + " " + f.name + " " + f.return_ + " " +
             (f.docs ? "docs:" + *f.docs : "-") + " " +
             (f.min_supported_protocol ? std::to_string(*f.min_supported_protocol) : "-") + " " +
             (f.max_supported_protocol ? std::to_string(*f.max_supported_protocol) : "-") + " ";
      for (const SourcePosition* p : {&f.at, &f.export_at, &f.name_at, &f.args_at, &f.return_at,
                                      &f.docs_at, &f.min_at, &f.max_at}) {
        at(*p);
      }
      for (const Arg& a : f.args) {
        out += "\n  " + a.name + ": " + a.type + " ";
        for (const SourcePosition* p : {&a.at, &a.name_at, &a.type_at}) at(*p);
      }
    }
  }
  return out;
}

// The mapping of `json` through a streaming reader that gets `chunk` bytes
// per read, dumped.
std::string dump_streamed(std::string_view json, std::size_t chunk) {
  // The lambda owns its view of what remains and is mutable, so each call continues where the last
  // one stopped. The bytes themselves stay with the caller, who must keep them alive until the
  // mapping ends.
  json::Reader r(std::string_view(), [rest = json, chunk](char* into, std::size_t cap) mutable {
    // The smallest of the three limits wins: with room in the buffer, a 10-byte document in chunks
    // of 7 arrives as 7, 3 and then 0 bytes. The 0 marks the end of input.
    std::size_t n = std::min({chunk, cap, rest.size()});
    std::copy_n(rest.data(), n, into);
    rest.remove_prefix(n);
    return n;
  });
  // A fresh list per run, since the dump includes it and leftovers from another mapping would show
  // up as a difference.
  std::vector<SkippedMember> skipped;
  auto parsed = parse_description(r, &skipped);
  return dump(parsed, skipped);
}

// The mapping's error for an in-memory document, or "" when it maps; the
// mapping through streaming readers must give the same records, positions
// and skipped members, or the same error.
std::string parse_message(std::string_view json) {
  std::vector<SkippedMember> skipped;
  auto o = parse_description(json, &skipped);
  // The in-memory mapping is the reference. The streamed ones are compared with its dump, which
  // covers records, positions and skipped members or the error, so every case passed through here
  // also tests the chunked reader.
  const std::string whole = dump(o, skipped);
  // One byte per read puts a read boundary inside every token longer than a byte. Chunks of 7 put
  // boundaries at other places and let short tokens arrive whole.
  EXPECT_EQ(dump_streamed(json, 1), whole) << "a byte at a time: " << json;
  EXPECT_EQ(dump_streamed(json, 7), whole) << "in chunks of 7: " << json;
  return o ? std::string() : o.error().message();
}

// Every description of the test data maps the same held whole and read in
// chunks of every kind of size.
TEST(Description, StreamedMappingIsTheWholeOne) {
  // Counted so that an empty or wrong directory cannot let the test pass without comparing
  // anything; see the check after the loop.
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(kData)) {
    if (entry.path().extension() != ".json") continue;
    // Binary mode keeps the bytes as stored. Newline translation on Windows would change the text
    // that the offsets refer to.
    std::ifstream in(entry.path(), std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<SkippedMember> skipped;
    // The result is not asserted to be a success: the directory also holds malformed documents,
    // and for those the dumps must agree on the error.
    auto whole = parse_description(text, &skipped);
    // The sizes run from one byte, which splits tokens, to 4096, which can deliver a small
    // document in a single read.
    for (std::size_t chunk : {1u, 2u, 5u, 64u, 4096u}) {
      EXPECT_EQ(dump_streamed(text, chunk), dump(whole, skipped))
          << entry.path() << " in chunks of " << chunk;
    }
    ++files;
  }
  EXPECT_GT(files, 10u);
}

TEST(Description, LoadsEveryFieldInBothForms) {
  // The line index is wanted here to turn record offsets into lines and columns, so the load asks
  // to keep the text.
  LoadedDescription loaded =
      load_env_file(literal_for(kData + "/valid.json"), LoadOptions{.keep_text = true});
  // The streamed message is evaluated only when the assertion fails, so error() is not called on a
  // successful result.
  ASSERT_TRUE(loaded.root) << loaded.root.error().error.message;
  ASSERT_TRUE(loaded.text);
  // A reference into loaded, which must therefore outlive it. The next statement moves only the
  // root out and leaves the index in place.
  const LineIndex& lines = *loaded.text;
  Result<Root> r = std::move(loaded.root).value();
  const Root& root = r.value();
  ASSERT_EQ(root.modules.size(), 3u);

  const Module& context = root.modules[0];
  EXPECT_EQ(context.name, "context");
  EXPECT_EQ(context.export_, "x");
  ASSERT_EQ(context.functions.size(), 2u);
  const Function& log = context.functions[0];
  EXPECT_EQ(log.export_, "_");
  EXPECT_EQ(log.name, "log_from_linear_memory");
  ASSERT_EQ(log.args.size(), 2u);
  EXPECT_EQ(log.args[0].name, "msg_pos");
  EXPECT_EQ(log.args[0].type, "U32Val");
  EXPECT_EQ(log.args[1].name, "msg_len");  // key written with an escape
  EXPECT_EQ(log.return_, "Void");
  // The expected value is the decoded string: real quotes and a real newline, then É and é as
  // their UTF-8 byte pairs C3 89 and C3 A9. The letter t is no hex digit, so it ends the escape
  // before it.
  EXPECT_EQ(log.docs, "Emit a \"diagnostic\" event.\n\xC3\x89t\xC3\xA9.");
  // Comparing an optional with a plain number holds only when the optional has a value, so this
  // checks presence as well as the number.
  EXPECT_EQ(log.min_supported_protocol, 20u);
  EXPECT_EQ(log.max_supported_protocol, std::nullopt);
  // Line and column depend on the layout of valid.json; reformatting that file means updating
  // these expectations.
  EXPECT_EQ(line_column(lines, log.at), LineColumn(10, 9));

  const Function& cmp = context.functions[1];
  EXPECT_EQ(cmp.export_, "0");
  EXPECT_EQ(cmp.name, "obj_cmp");
  ASSERT_EQ(cmp.args.size(), 2u);  // arguments in array form
  EXPECT_EQ(cmp.args[1].name, "b");
  EXPECT_EQ(cmp.args[1].type, "Val");
  EXPECT_EQ(cmp.return_, "i64");
  EXPECT_EQ(cmp.docs, std::nullopt);  // null is absent
  EXPECT_EQ(cmp.min_supported_protocol, std::nullopt);
  // The largest value a u32 can hold. The next one, 4294967296, is rejected in the MalformedFiles
  // test.
  EXPECT_EQ(cmp.max_supported_protocol, 4294967295u);
  EXPECT_EQ(line_column(lines, cmp.at), LineColumn(22, 9));

  const Module& integer = root.modules[1];  // module and function in array form
  EXPECT_EQ(integer.name, "int");
  EXPECT_EQ(integer.export_, "i");
  ASSERT_EQ(integer.functions.size(), 1u);
  const Function& from_u64 = integer.functions[0];
  EXPECT_EQ(from_u64.export_, "_");
  EXPECT_EQ(from_u64.name, "obj_from_u64");
  ASSERT_EQ(from_u64.args.size(), 1u);
  EXPECT_EQ(from_u64.args[0].name, "v");  // members in any order
  EXPECT_EQ(from_u64.args[0].type, "u64");
  EXPECT_EQ(from_u64.return_, "U64Object");
  EXPECT_EQ(from_u64.docs, std::nullopt);
  // A protocol of 0 is a value of its own and must not be confused with an absent one, which is
  // nullopt.
  EXPECT_EQ(from_u64.min_supported_protocol, 0u);
  EXPECT_EQ(from_u64.max_supported_protocol, 21u);
  EXPECT_EQ(line_column(lines, from_u64.at), LineColumn(30, 7));

  EXPECT_EQ(root.modules[2].name, "empty");
  EXPECT_EQ(root.modules[2].export_, "e");
  EXPECT_TRUE(root.modules[2].functions.empty());
}

// Root, module, function and argument fields are checked against the same records as in object
// form, so reading by position must fill the same members as reading by key.
TEST(Description, WholeDocumentInArrayForm) {
  LoadedDescription loaded =
      load_env_file(literal_for(kData + "/array_form.json"), LoadOptions{.keep_text = true});
  ASSERT_TRUE(loaded.root) << loaded.root.error().error.message;
  ASSERT_TRUE(loaded.text);
  const LineIndex& lines = *loaded.text;
  Result<Root> r = std::move(loaded.root).value();
  ASSERT_EQ(r.value().modules.size(), 1u);
  const Module& m = r.value().modules[0];
  EXPECT_EQ(m.name, "demo");
  EXPECT_EQ(m.export_, "d");
  ASSERT_EQ(m.functions.size(), 1u);
  const Function& f = m.functions[0];
  EXPECT_EQ(f.export_, "_");
  EXPECT_EQ(f.name, "ping");
  ASSERT_EQ(f.args.size(), 1u);
  EXPECT_EQ(f.args[0].name, "n");
  EXPECT_EQ(f.args[0].type, "U32Val");
  EXPECT_EQ(f.return_, "Void");
  EXPECT_EQ(f.docs, "Ping.");
  EXPECT_EQ(f.min_supported_protocol, 20u);
  EXPECT_EQ(f.max_supported_protocol, std::nullopt);
  EXPECT_EQ(line_column(lines, f.at), LineColumn(1, 18));
}

// Every record and every member value knows where it starts: its offset,
// which gives line and column (bytes, so the two-byte "é" counts twice), in
// object form and in array form alike; an absent member has no position.
TEST(Description, RecordsKnowWhereTheirValuesStart) {
  // The offsets, lines and columns in the table below are counted from this exact text, so a
  // changed space or line break here shifts them. The first function is in object form, the second
  // in array form.
  const std::string text =
      "{\"modules\": [\n"
      "  {\"name\": \"é\", \"export\": \"m\",\n"
      "   \"functions\": [{\"export\": \"_\", \"name\": \"f\",\n"
      "     \"args\": [{\"name\": \"a\", \"type\": \"U32Val\"}, [\"b\", \"Val\"]],\n"
      "     \"return\": \"Void\", \"min_supported_protocol\": 20},\n"
      "    [\"0\", \"g\", [], \"Val\", \"docs\", null, 22]]}]}";
  // No list is passed here, so the mapping is only asked for records. The references below point
  // into parsed, which has to stay alive to the end of the test.
  auto parsed = parse_description(text);
  ASSERT_TRUE(parsed.ok()) << parsed.error().message();
  // at() throws if a record is missing, which fails the test cleanly instead of reading past the
  // end of a vector.
  const Module& m = parsed.value().modules.at(0);
  const Function& f = m.functions.at(0);
  const Function& g = m.functions.at(1);
  struct Case {
    const char* what;
    SourcePosition at;
    std::uint32_t line, column;
    std::string_view starts_with;
  };
  const Case cases[] = {
      {"module", m.at, 2, 3, "{\"name\""},
      {"module name", m.name_at, 2, 12, "\"é\""},
      {"module export", m.export_at, 2, 28, "\"m\""},
      {"module functions", m.functions_at, 3, 17, "[{"},
      {"function", f.at, 3, 18, "{\"export\""},
      {"function export", f.export_at, 3, 29, "\"_\""},
      {"function name", f.name_at, 3, 42, "\"f\""},
      {"function args", f.args_at, 4, 14, "[{"},
      {"arg in object form", f.args.at(0).at, 4, 15, "{\"name\""},
      {"arg name", f.args.at(0).name_at, 4, 24, "\"a\""},
      {"arg type", f.args.at(0).type_at, 4, 37, "\"U32Val\""},
      {"arg in array form", f.args.at(1).at, 4, 48, "[\"b\""},
      {"arg name, array form", f.args.at(1).name_at, 4, 49, "\"b\""},
      {"arg type, array form", f.args.at(1).type_at, 4, 54, "\"Val\""},
      {"function return", f.return_at, 5, 16, "\"Void\""},
      {"function minimum", f.min_at, 5, 50, "20}"},
      {"function in array form", g.at, 6, 5, "[\"0\""},
      {"docs, array form", g.docs_at, 6, 27, "\"docs\""},
      {"null minimum, array form", g.min_at, 6, 35, "null"},
      {"maximum, array form", g.max_at, 6, 41, "22]"},
  };
  const LineIndex lines(text);
  for (const Case& c : cases) {
    EXPECT_EQ(line_column(lines, c.at), LineColumn(c.line, c.column)) << c.what;
    // A second check that does not rely on LineIndex: the text at the raw offset must begin with
    // the expected token. An index and an offset that were wrong in the same way would still be
    // caught.
    EXPECT_EQ(std::string_view(text).substr(c.at.offset, c.starts_with.size()), c.starts_with)
        << c.what;
  }
  EXPECT_FALSE(f.docs_at.known()) << "absent docs";
  EXPECT_FALSE(f.max_at.known()) << "absent maximum";
}

// The mapping still skips unknown members, and a caller that asks learns of
// each, with its record, its key's position and the keys the record knows;
// a mapping not asked keeps nothing, and one list never sees another's.
TEST(Description, SkippedMembersAreListedWhenAskedFor) {
  const std::string text =
      "{\"modules\": [], \"comment\": {\"x\": 1},\n"
      " \"versoin\": 2}";
  std::vector<SkippedMember> first;
  auto parsed = parse_description(text, &first);
  ASSERT_TRUE(parsed.ok()) << parsed.error().message();
  // Two, not three: the member x inside the skipped comment object is part of the skipped value
  // and is not listed on its own.
  ASSERT_EQ(first.size(), 2u);
  const SkippedMember& comment = first[0];
  EXPECT_EQ(comment.record, "Root");
  EXPECT_EQ(comment.key, "comment");
  const LineIndex lines(text);
  EXPECT_EQ(line_column(lines, comment.at), LineColumn(1, 17));
  // The position is that of the key, not its value. The text before it, from the brace to the
  // space after the comma, takes 16 bytes, so the offset is 16 and the column 17.
  EXPECT_EQ(comment.at.offset, 16u);
  EXPECT_EQ(comment.known_keys, std::vector<std::string_view>{"modules"});
  EXPECT_EQ(first[1].key, "versoin");
  EXPECT_EQ(line_column(lines, first[1].at), LineColumn(2, 2));

  ASSERT_TRUE(parse_description(text).ok());  // not asked
  const std::string module_text =
      "{\"modules\": [{\"name\": \"m\", \"export\": \"m\", \"functions\": [], \"fns\": 1}]}";
  // A list of its own, so the size check on the first list below shows that the later mappings
  // left it alone.
  std::vector<SkippedMember> second;
  ASSERT_TRUE(parse_description(module_text, &second).ok());
  EXPECT_EQ(first.size(), 2u);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0].record, "Module");
  EXPECT_EQ(second[0].known_keys, (std::vector<std::string_view>{"name", "export", "functions"}));
  // Through the loader too, and those before a failure as well.
  TempDir dir;
  // The misspelt key leaves the required modules key missing, so the load fails. The skipped key
  // must still be reported, as it is the best hint at the cause.
  const std::string path = dir.write("env.json", "{\"modulez\": []}");
  LoadedDescription loaded = load_env_file(literal_for(path), LoadOptions{.note_skipped = true});
  EXPECT_FALSE(loaded.root);
  ASSERT_EQ(loaded.skipped.size(), 1u);
  EXPECT_EQ(loaded.skipped[0].key, "modulez");
  EXPECT_TRUE(load_env_file(literal_for(path)).skipped.empty()) << "noted only when asked";
}

TEST(Description, EmptyModuleListIsValid) {
  // An empty list counts as a present key. Leaving the key out is the error tested in
  // MappingMessages.
  Result<Root> r = load_root(literal_for(kData + "/empty_modules.json"));
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_TRUE(r.value().modules.empty());
}

// Files the loader opens but rejects: the message names the file as written
// and ends with the mapping's or the reader's message.
TEST(Description, MalformedFiles) {
  struct Case {
    const char* file;
    const char* message;
  };
  // Two rules show in these cases. A record in array form that is too short gives "invalid
  // length", and one that is too long gives "trailing characters". The column is that of the last
  // byte consumed: null fills columns 1 to 4 and is reported at 4, and an empty file at column 0.
  const std::vector<Case> cases = {
      // Required keys are checked in declaration order: export before name.
      {"missing_export_and_name.json", "missing field `export` at line 2 column 71"},
      {"duplicate_equal_values.json", "duplicate field `name` at line 1 column 48"},
      {"module_two_elements.json",
       "invalid length 2, expected struct Module with 3 elements at line 1 column 23"},
      {"empty_array.json",
       "invalid length 0, expected struct Root with 1 element at line 1 column 2"},
      {"function_eight_elements.json", "trailing characters at line 1 column 67"},
      {"protocol_negative.json", "invalid value: integer `-1`, expected u32 at line 3 column 31"},
      {"protocol_too_large.json",
       "invalid value: integer `4294967296`, expected u32 at line 3 column 39"},
      {"trailing_content.json", "trailing characters at line 2 column 1"},
      {"null.json", "invalid type: null, expected struct Root at line 1 column 4"},
      {"modules_string.json",
       "invalid type: string \"a\", expected a sequence at line 1 column 15"},
      {"name_integer.json", "invalid type: integer `5`, expected a string at line 1 column 23"},
      {"empty.json", "EOF while parsing a value at line 1 column 0"},
  };
  for (const Case& c : cases) {
    std::string path = kData + "/" + c.file;
    EXPECT_EQ(load_message(path), "error parsing file '" + path + "': " + c.message) << c.file;
  }
}

// Smaller cases of the mapping, one line each.
TEST(Description, MappingMessages) {
  // A module list around one function object written as `fn`.
  auto with_function = [](const std::string& fn) {
    // The text before the function is 56 bytes long, so a function starts at column 57; this is
    // how the columns in the cases below are worked out. A function written as 5 is reported at
    // exactly 57.
    return R"({"modules": [{"name": "m", "export": "m", "functions": [)" + fn + "]}]}";
  };
  // The required members without their braces, 56 bytes, so that cases can append optional ones.
  // With the opening brace at column 57 these fill 58 to 113, and the 5 in an added "docs" member
  // lands at column 124.
  const std::string f = R"("export": "_", "name": "f", "args": [], "return": "Void")";
  struct Case {
    const char* why;
    std::string json;
    std::string message;  // "" when the document maps
  };
  // Errors surface in reading order, which the duplicate cases pin down. In the first, the second
  // modules key ends at column 25 and is refused before its value is read; in the second, the bad
  // value 5 at column 13 is met before the repeated key.
  const std::vector<Case> cases = {
      {"no modules key", "{}", "missing field `modules` at line 1 column 2"},
      {"keys are case-sensitive", R"({"Modules": []})",
       "missing field `modules` at line 1 column 15"},
      {"a longer key is another key", R"({"modules": [], "modules2": 1})", ""},
      {"missing name reported before missing functions", R"({"modules": [{"export": "m"}]})",
       "missing field `name` at line 1 column 28"},
      {"arg without type",
       with_function(R"({"export": "_", "name": "f", "args": [{"name": "a"}], "return": "Void"})"),
       "missing field `type` at line 1 column 107"},
      {"optional fields may all be absent", with_function("{" + f + "}"), ""},
      {"duplicate null optional", with_function("{" + f + R"(, "docs": null, "docs": null})"),
       "duplicate field `docs` at line 1 column 135"},
      {"duplicate found before the bad value after it", R"({"modules": [], "modules": 5})",
       "duplicate field `modules` at line 1 column 25"},
      {"bad value found before the duplicate after it", R"({"modules": 5, "modules": []})",
       "invalid type: integer `5`, expected a sequence at line 1 column 13"},
      {"args as an object", with_function(R"({"export": "_", "name": "f", "args": {}})"),
       "invalid type: map, expected a sequence at line 1 column 93"},
      {"arg as a string", with_function(R"({"export": "_", "name": "f", "args": ["x"]})"),
       "invalid type: string \"x\", expected struct Arg at line 1 column 97"},
      {"function as a number", with_function("5"),
       "invalid type: integer `5`, expected struct Function at line 1 column 57"},
      {"module as true", R"({"modules": [true]})",
       "invalid type: boolean `true`, expected struct Module at line 1 column 17"},
      {"docs as a number", with_function("{" + f + R"(, "docs": 5})"),
       "invalid type: integer `5`, expected a string at line 1 column 124"},
      {"protocol as a string", with_function("{" + f + R"(, "min_supported_protocol": "21"})"),
       "invalid type: string \"21\", expected u32 at line 1 column 145"},
      {"protocol as a float", with_function("{" + f + R"(, "max_supported_protocol": 21.0})"),
       "invalid type: floating point `21.0`, expected u32 at line 1 column 145"},
      {"protocol null", with_function("{" + f + R"(, "max_supported_protocol": null})"), ""},
      {"function array too short", with_function(R"(["_", "f", [], "Void"])"),
       "invalid length 4, expected struct Function with 7 elements at line 1 column 78"},
      {"function array with trailing comma",
       with_function(R"(["_", "f", [], "Void", null, null, null,])"),
       "trailing comma at line 1 column 97"},
      {"arg array too long",
       with_function(R"(["_", "f", [["a", "Val", 1]], "Void", null, null, null])"),
       "trailing characters at line 1 column 82"},
      {"root array too long", "[[], []]", "trailing characters at line 1 column 6"},
      {"skipped values are still validated", R"({"modules": [], "x": [1,]})",
       "trailing comma at line 1 column 25"},
      {"malformed literal in a skipped member", R"({"modules": [], "x": {"y": nul}})",
       "expected ident at line 1 column 31"},
      {"document ends inside", R"({"modules": [)", "EOF while parsing a list at line 1 column 13"},
  };
  // parse_message also maps each document in chunks of 1 and 7 bytes, so a case added here covers
  // the streaming reader without further work.
  for (const Case& c : cases) EXPECT_EQ(parse_message(c.json), c.message) << c.why;

  // Skipped members share the nesting budget: the root object is one level.
  std::string deep = R"({"modules": [], "x": )" + std::string(200, '[');
  // The brackets start at column 22, so column 148 is the 127th of them. With the root object that
  // makes 128 open levels, one more than is accepted.
  EXPECT_EQ(parse_message(deep), "recursion limit exceeded at line 1 column 148");
  std::string fits =
      R"({"modules": [], "x": )" + std::string(126, '[') + std::string(126, ']') + "}";
  // The other side of the limit: 126 arrays inside the root object are 127 levels, and the
  // document maps.
  EXPECT_EQ(parse_message(fits), "");
}

TEST(Description, ResolvesRelativePathsAgainstManifestDir) {
  HOSTGEN_SKIP_WITHOUT_POSIX("POSIX path joining (Windows joining: PathRules.Joining)");
  struct Case {
    std::optional<std::string> dir;
    std::string path;
    std::string resolved;
  };
  // Joining is purely textual: "sub/.." is kept, and an empty path still gets the separator. An
  // empty directory adds none, since a leading slash would turn the relative path into an absolute
  // one.
  const std::vector<Case> cases = {
      {"/pkg", "env.json", "/pkg/env.json"},
      {"/pkg/", "env.json", "/pkg/env.json"},  // no doubled separator
      {"/pkg", "sub/../env.json", "/pkg/sub/../env.json"},
      {"/pkg", "", "/pkg/"},
      {"", "env.json", "env.json"},
      {"relative/dir", "env.json", "relative/dir/env.json"},
      {"/pkg", "/abs/env.json", "/abs/env.json"},
      {std::nullopt, "/abs/env.json", "/abs/env.json"},  // the variable is not consulted
      {"\xFF", "/abs/env.json", "/abs/env.json"},
  };
  for (const Case& c : cases) {
    // Built inside the loop so that each case sees its own value of the variable; nullopt stands
    // for a variable that is not set.
    ManifestDir env(c.dir);
    EXPECT_EQ(abs_from_rel_to_manifest(c.path), c.resolved) << c.path;
  }
}

TEST(Description, RelativePathWithoutUsableManifestDirPanics) {
  const std::string prefix = "CARGO_MANIFEST_DIR environment variable is required to be set: ";
  struct Case {
    std::optional<std::string> dir;
    std::string message;
  };
  // The literal is split after \xFF because d is a hex digit and would be read as part of the
  // escape. In the message the invalid byte is shown as an escape, the valid é is kept as it is
  // and the single quote gets a backslash.
  const std::vector<Case> cases = {
    {std::nullopt, prefix + "environment variable not found"},
#if !defined(_WIN32)  // Windows keeps the environment in UTF-16: no invalid bytes
    {"/tmp/\xFF"
     "d\xC3\xA9'",
     prefix + "environment variable was not valid unicode: \"/tmp/\\xFFd\xC3\xA9\\'\""},
#endif
  };
  for (const Case& c : cases) {
    ManifestDir env(c.dir);
    try {
      // The path must be relative, as an absolute one never looks at the variable. The failure is
      // thrown as a Panic and not returned in the result, unlike a missing or malformed file.
      load_env_file(literal_for("env.json"));
      ADD_FAILURE() << "no panic";
    } catch (const Panic& p) {
      EXPECT_EQ(std::string(p.what()), c.message);
    }
  }
}

// A file many windows long, with texts and white space across the window's
// edges and a document string longer than a window, loads as its text
// mapped whole does; the line index the loader builds as it reads agrees
// with one of the whole text; an error far into the file is placed the same.
TEST(Description, LargeFilesLoadAsTheirText) {
  std::string functions;
  for (int i = 0; i < 3000; ++i) {
    // Separators of 2 to 38 bytes keep the records from falling at regular distances, so different
    // kinds of token meet the window's edges.
    if (i != 0) functions += ",\n" + std::string(static_cast<std::size_t>(i % 37), ' ');
    // Non-ASCII text comes in two ways: the argument name holds a JSON escape, which the raw
    // string leaves undecoded, and every fifth document string holds a JSON newline escape and a
    // literal é. Document strings are 0 to 300 bytes long.
    functions +=
        R"({"export": "_", "name": "f)" + std::to_string(i) +
        R"(", "args": [{"name": "a\u00e9", "type": "U32Val"}], "return": "Void", "docs": ")" +
        std::string(static_cast<std::size_t>(i % 301), 'd') + (i % 5 == 0 ? "\\n\u00e9" : "") +
        "\"}";
  }
  // Tokens that must stay whole in the window, longer than it: a key (kept
  // as a view) and a number (kept for its value).
  const std::string text = R"({"modules": [{"name": "m", "export": "m", "functions": [)" +
                           functions + R"(]}], "comment)" + std::string(700000, 'x') +
                           R"(": 1, "n": 1)" + std::string(600000, '0') + "}\n";
  // Guards the premise of the test: if the generated text shrank below 2 MiB, the comparisons
  // could pass without the window moving much.
  ASSERT_GT(text.size(), 2u << 20);
  TempDir dir;
  std::vector<SkippedMember> skipped_whole;
  auto whole = parse_description(text, &skipped_whole);
  ASSERT_TRUE(whole) << whole.error().message();
  // Both options are needed: the text for the line index compared below, and the skipped members
  // because the two oversized tokens belong to unknown keys and show up only in that list.
  LoadedDescription loaded = load_env_file(literal_for(dir.write("big.json", text)),
                                           LoadOptions{.keep_text = true, .note_skipped = true});
  ASSERT_TRUE(loaded.root) << loaded.root.error().error.message;
  ASSERT_TRUE(loaded.text);
  const LineIndex& lines = *loaded.text;
  // Wrapped in the mapping's own result type because dump takes that type, while the loader's
  // result has a different error type. Only the root is moved, so the index and the skipped
  // members stay usable.
  Result<Root, json::Error> as_loaded = std::move(loaded.root).value();
  EXPECT_EQ(dump(as_loaded, loaded.skipped), dump(whole, skipped_whole));
  EXPECT_EQ(loaded.files_read.size(), 1u);
  const LineIndex whole_lines(text);
  // The odd step samples at least 21 offsets across the file and does not line up with a
  // power-of-two buffer size.
  for (std::size_t o = 0; o < text.size(); o += 99991) {
    json::Position a = lines.char_position(o), b = whole_lines.char_position(o);
    EXPECT_EQ(std::make_pair(a.line, a.column), std::make_pair(b.line, b.column)) << o;
  }

  std::string bad = text;
  // The text ends in a zero, a brace and a newline, so this lands before the last zero. After the
  // inserted comma the reader expects a key and finds a digit, on the last line and more than 2 MB
  // into the file.
  bad.insert(bad.size() - 3, ",\n  ");
  const std::string path = dir.write("bad.json", bad);
  EXPECT_EQ(load_message(path),
            "error parsing file '" + path + "': " + parse_description(bad).error().message());
}

TEST(Description, FileErrorsNameThePathAsWritten) {
  ManifestDir env(kData);
  // The file is looked for in the manifest directory, yet the message repeats the relative name
  // from the literal and not the joined path.
  EXPECT_EQ(load_message("x.json"),
            "error reading file 'x.json': " + testing_support::no_such_file_text());
#if defined(_WIN32)
  // Windows' own errors: a file as a directory is a missing path, and a
  // directory cannot be opened as a file.
  EXPECT_EQ(load_message("valid.json/x"),
            "error reading file 'valid.json/x': " + platform::io_error_text(3));
  EXPECT_EQ(load_message("."), "error reading file '.': " + platform::io_error_text(5));
  EXPECT_EQ(load_message(kData),
            "error reading file '" + kData + "': " + platform::io_error_text(5));
#else
  EXPECT_EQ(load_message("valid.json/x"),
            "error reading file 'valid.json/x': Not a directory (os error 20)");
  // The explicit lengths, 8 and 73 bytes, keep the text after the NUL, where a plain C string
  // would end. Both must be recounted if the name or the message changes.
  EXPECT_EQ(load_message(std::string("a\0b.json", 8)),
            std::string(
                "error reading file 'a\0b.json': file name contained an unexpected NUL byte", 73));
  // A directory opens, and reading it fails.
  EXPECT_EQ(load_message("."), "error parsing file '.': Is a directory (os error 21)");
  // The absolute spelling of the same directory. Opening it succeeds, so the message says
  // "parsing" where the failures to open above say "reading".
  EXPECT_EQ(load_message(kData),
            "error parsing file '" + kData + "': Is a directory (os error 21)");
#endif
  EXPECT_EQ(load_message("null.json"),
            "error parsing file 'null.json': invalid type: null, expected struct Root at line 1 "
            "column 4");
  // A success through the same relative lookup, which shows that the failures above come from the
  // files and not from the manifest directory.
  EXPECT_EQ(load_message("valid.json"), "loaded");
}

TEST(Description, EveryLoadSaysWhichFileItOpened) {
  // The trailing slash is deliberate: the paths expected below have a single separator, so the
  // logged path is the joined one without a doubled slash.
  ManifestDir env(kData + "/");
  struct Case {
    std::string literal;
    std::vector<std::string> files_read;
  };
  const Case cases[] = {
      {"valid.json", {kData + "/valid.json"}},
      {"null.json", {kData + "/null.json"}},  // opened, then rejected: still read
      {"missing.json", {}},                   // never opened
      {kData + "/empty_modules.json", {kData + "/empty_modules.json"}},  // absolute
  };
  for (const Case& c : cases) {
    // The whole list is compared, so an extra entry fails as well as a missing one. The load's
    // success is not checked, because the log must be right either way.
    EXPECT_EQ(load_env_file(literal_for(c.literal)).files_read, c.files_read) << c.literal;
  }
}

// A document that does not map keeps the reader's failure with its place;
// a file that cannot be read has none. The failure's kind says which.
TEST(Description, ParsingFailureKeepsTheReadersPosition) {
  TempDir dir;
  const std::string text = "{\"modules\": [\n  1]}";
  LoadedDescription bad = load_env_file(literal_for(dir.write("env.json", text)));
  ASSERT_FALSE(bad.root);
  const LoadFailure& failure = bad.root.error();
  EXPECT_EQ(failure.kind, Failure::Parse);
  ASSERT_TRUE(failure.json);
  EXPECT_EQ(failure.json->line(), 2u);
  EXPECT_EQ(failure.json->column(), 3u);
  EXPECT_EQ(failure.json->offset(), text.find('1'));
  // The loader's message is the file prefix followed by the reader's own message, so both ways of
  // reading the failure agree.
  EXPECT_EQ(failure.error.message, "error parsing file '" +
                                       (dir.path() / "env.json").generic_string() +
                                       "': " + failure.json->message());
  LoadedDescription absent = load_env_file(literal_for((dir.path() / "absent.json").string()));
  ASSERT_FALSE(absent.root);
  EXPECT_EQ(absent.root.error().kind, Failure::Read);
  // The reader never started, so there is no line or column to offer. Callers have to test for the
  // JSON failure before using it, or go by the kind.
  EXPECT_FALSE(absent.root.error().json);
  EXPECT_FALSE(absent.text) << "no text was read";
  EXPECT_TRUE(load_env_file(literal_for(kData + "/valid.json")).root);
}

// Each load reads the file afresh.
TEST(Description, NothingIsCachedBetweenLoads) {
  TempDir dir;
  std::string path = dir.write("env.json", R"({"modules": []})");
  ASSERT_TRUE(load_env_file(literal_for(path)).root);
  // Rewrites the same path with a document that does not map. A result remembered from the first
  // load would still come back as "loaded".
  dir.write("env.json", R"({"modules": 1})");
  EXPECT_EQ(load_message(path), "error parsing file '" + path +
                                    "': invalid type: integer `1`, expected a sequence at line 1 "
                                    "column 13");
}

}  // namespace
}  // namespace hostgen
