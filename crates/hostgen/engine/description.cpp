// Mapping of the description's JSON to its records, and the loader.
#include "description.h"

#include <array>
#include <iterator>
#include <utility>

#include "json/reader.h"
#include "path.h"
#include "whole_file.h"

namespace hostgen {

namespace {

using json::Reader;

// One field of a record: its JSON key, whether the key may be absent, how
// its value is read into the record, and where the record keeps the value's
// position (none for Root's).
template <class R>
struct Field {
  std::string_view key;
  bool optional;
  void (*read)(Reader&, R&);
  SourcePosition R::*at = nullptr;
};

// A record's fields in declaration order, with the texts its messages use.
template <class R, std::size_t N>
struct Shape {
  std::string_view expectation;          // "struct Arg"
  std::string_view counted_expectation;  // "struct Arg with 2 elements"
  std::array<Field<R>, N> fields;
};

// Key comparison without a call to memcmp: keys are a few bytes long.
inline bool same_key(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// Where the document being mapped on this thread notes its skipped
// members: parse_description's `skipped`, for the duration of the call.
thread_local std::vector<SkippedMember>* skipped_members = nullptr;

// Notes the member whose key the reader has just read, if asked to.
template <class R, std::size_t N>
void note_skipped(Reader& r, const Shape<R, N>& shape, std::string_view key) {
  if (skipped_members == nullptr) return;
  SkippedMember m;
  m.record = shape.expectation.substr(std::string_view("struct ").size());
  m.key = std::string(key);
  m.at = SourcePosition{r.key_offset()};
  for (const Field<R>& f : shape.fields) m.known_keys.push_back(f.key);
  skipped_members->push_back(std::move(m));
}

// Reads one field's value, noting where it starts.
template <class R>
void read_field(Reader& r, const Field<R>& field, R& out) {
  if (field.at != nullptr) out.*field.at = SourcePosition{r.value_offset()};
  field.read(r, out);
}

// Reads one record in object form (members in any order, unknown ones
// skipped, each known key at most once, required keys checked in declaration
// order at the end) or in array form (every field, in declaration order).
template <class R, std::size_t N>
void read_record(Reader& r, const Shape<R, N>& shape, R& out) {
  static_assert(N <= 32, "seen-set is a 32-bit mask");
  if constexpr (requires { out.at; }) out.at = SourcePosition{r.value_offset()};
  if (r.begin_record(shape.expectation) == json::Form::Object) {
    std::uint32_t seen = 0;
    std::string_view key;
    while (r.next_key(key)) {
      std::size_t i = 0;
      while (i < N && !same_key(shape.fields[i].key, key)) ++i;
      if (i == N) {
        note_skipped(r, shape, key);
        r.skip_value();
        continue;
      }
      if (seen & (1u << i)) {
        std::string message = "duplicate field `" + std::string(key) + "`";
        r.skip_whitespace();
        r.fail(message);
      }
      seen |= 1u << i;
      read_field(r, shape.fields[i], out);
    }
    for (std::size_t i = 0; i < N; ++i) {
      if (!shape.fields[i].optional && !(seen & (1u << i))) {
        r.fail("missing field `" + std::string(shape.fields[i].key) + "`");
      }
    }
  } else {
    for (std::size_t i = 0; i < N; ++i) {
      if (!r.next_element()) {
        r.fail("invalid length " + std::to_string(i) + ", expected " +
               std::string(shape.counted_expectation));
      }
      read_field(r, shape.fields[i], out);
    }
    r.end_fixed_array();
  }
}

void read_optional_text(Reader& r, std::optional<std::string>& out) {
  if (r.read_null()) {
    out.reset();
  } else {
    out.emplace();
    r.read_string(*out);
  }
}

void read_optional_u32(Reader& r, std::optional<std::uint32_t>& out) {
  if (r.read_null()) {
    out.reset();
  } else {
    out = r.read_u32();
  }
}

// Lists are read into a scratch list of their element type, kept for the
// whole document, and then moved into place at their exact size: one
// allocation per list instead of one per doubling. No list holds a list of
// its own type, so one scratch list per type suffices.
struct ListScratch {
  std::vector<Arg> args;
  std::vector<Function> functions;
  std::vector<Module> modules;

  std::vector<Arg>& of(const Arg*) { return args; }
  std::vector<Function>& of(const Function*) { return functions; }
  std::vector<Module>& of(const Module*) { return modules; }
};

// The scratch lists of the document being mapped on this thread.
thread_local ListScratch* list_scratch = nullptr;

// Reads a JSON array whose elements are records read by `read_one`.
template <class T, class ReadOne>
void read_list(Reader& r, std::vector<T>& out, ReadOne read_one) {
  out.clear();
  r.begin_array("a sequence");
  std::vector<T>& scratch = list_scratch->of(static_cast<const T*>(nullptr));
  scratch.clear();
  while (r.next_element()) read_one(r, scratch.emplace_back());
  out.reserve(scratch.size());
  std::move(scratch.begin(), scratch.end(), std::back_inserter(out));
}

constexpr Shape<Arg, 2> kArgShape{
    "struct Arg",
    "struct Arg with 2 elements",
    {{
        {"name", false, [](Reader& r, Arg& a) { r.read_string(a.name); }, &Arg::name_at},
        {"type", false, [](Reader& r, Arg& a) { r.read_string(a.type); }, &Arg::type_at},
    }}};

void read_arg(Reader& r, Arg& a) {
  read_record(r, kArgShape, a);
}

constexpr Shape<Function, 7> kFunctionShape{
    "struct Function",
    "struct Function with 7 elements",
    {{
        {"export", false, [](Reader& r, Function& f) { r.read_string(f.export_); },
         &Function::export_at},
        {"name", false, [](Reader& r, Function& f) { r.read_string(f.name); }, &Function::name_at},
        {"args", false, [](Reader& r, Function& f) { read_list(r, f.args, read_arg); },
         &Function::args_at},
        {"return", false, [](Reader& r, Function& f) { r.read_string(f.return_); },
         &Function::return_at},
        {"docs", true, [](Reader& r, Function& f) { read_optional_text(r, f.docs); },
         &Function::docs_at},
        {"min_supported_protocol", true,
         [](Reader& r, Function& f) { read_optional_u32(r, f.min_supported_protocol); },
         &Function::min_at},
        {"max_supported_protocol", true,
         [](Reader& r, Function& f) { read_optional_u32(r, f.max_supported_protocol); },
         &Function::max_at},
    }}};

void read_function(Reader& r, Function& f) {
  read_record(r, kFunctionShape, f);
}

constexpr Shape<Module, 3> kModuleShape{
    "struct Module",
    "struct Module with 3 elements",
    {{
        {"name", false, [](Reader& r, Module& m) { r.read_string(m.name); }, &Module::name_at},
        {"export", false, [](Reader& r, Module& m) { r.read_string(m.export_); },
         &Module::export_at},
        {"functions", false, [](Reader& r, Module& m) { read_list(r, m.functions, read_function); },
         &Module::functions_at},
    }}};

void read_module(Reader& r, Module& m) {
  read_record(r, kModuleShape, m);
}

constexpr Shape<Root, 1> kRootShape{
    "struct Root",
    "struct Root with 1 element",
    {{
        {"modules", false, [](Reader& r, Root& root) { read_list(r, root.modules, read_module); }},
    }}};

}  // namespace

Result<Root, json::Error> parse_description(std::string_view json,
                                            std::vector<SkippedMember>* skipped) {
  Reader r(json);
  return parse_description(r, skipped);
}

Result<Root, json::Error> parse_description(Reader& r, std::vector<SkippedMember>* skipped) {
  // Installs this document's scratch lists and skipped-member list, and
  // restores the outer ones on every way out (an allocation failure
  // included).
  struct ScratchScope {
    explicit ScratchScope(std::vector<SkippedMember>* skipped)
        : outer(std::exchange(list_scratch, &lists)),
          outer_skipped(std::exchange(skipped_members, skipped)) {}
    ~ScratchScope() {
      list_scratch = outer;
      skipped_members = outer_skipped;
    }
    ListScratch lists;
    ListScratch* outer;
    std::vector<SkippedMember>* outer_skipped;
  } scratch_scope(skipped);
  try {
    Root root;
    read_record(r, kRootShape, root);
    r.finish();
    return root;
  } catch (json::Error& e) {
    return std::move(e);
  }
}

LoadedDescription load_env_file(const PathLiteral& literal, std::vector<SkippedMember>* skipped,
                                LineIndex* lines) {
  LoadedDescription loaded{GeneratorError{}, {}, std::nullopt};
  std::string resolved = abs_from_rel_to_manifest(literal.value);
  auto fail = [&](std::string_view what, const std::string& detail) {
    loaded.root = GeneratorError{
        "error " + std::string(what) + " file '" + literal.value + "': " + detail, literal.span};
    return std::move(loaded);
  };
  FileReader file(resolved, json::may_begin_document);
  switch (file.status()) {
    case WholeFile::Status::OpenFailed:
      return fail("reading", file.error());
    case WholeFile::Status::ReadFailed:
      return fail("parsing", file.error());
    case WholeFile::Status::Read:
    case WholeFile::Status::StoppedEarly:
      break;
  }
  if (lines != nullptr) *lines = LineIndex(file.head());
  // The rest of a file worth reading streams through the reader's window;
  // a refused one is judged on its first bytes alone.
  const bool streamed = file.status() == WholeFile::Status::Read;
  Reader::Source rest = [&](char* into, std::size_t capacity) {
    std::size_t n = file.read(into, capacity);
    if (lines != nullptr) lines->append(std::string_view(into, n));
    return n;
  };
  Reader r = streamed ? Reader(file.head(), rest) : Reader(file.head());
  Result<Root, json::Error> parsed = parse_description(r, skipped);
  if (streamed) {
    // Read to the end whatever the document held, as reading it whole did:
    // a failing read is the error to report, and only a file read whole
    // is tracked (the compiler reads every tracked file again; a FIFO or
    // device would block or never end).
    char drain[16 * 1024];
    while (rest(drain, sizeof drain) != 0) {
    }
    if (file.status() == WholeFile::Status::ReadFailed) return fail("parsing", file.error());
    loaded.files_read.push_back(std::move(resolved));
  }
  if (!parsed) {
    loaded.json_error = parsed.error();
    return fail("parsing", parsed.error().message());
  }
  loaded.root = std::move(parsed).value();
  return loaded;
}

}  // namespace hostgen
