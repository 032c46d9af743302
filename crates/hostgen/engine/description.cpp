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

class Mapper;

// One field of a record: its JSON key, whether the key may be absent, how
// its value is read into the record, and where the record keeps the value's
// position (none for Root's).
template <class R>
struct Field {
  std::string_view key;
  bool optional;
  void (*read)(Mapper&, R&);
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

// The mapping of one document: its reader, its scratch lists, and where it
// notes skipped members (none when not asked).
class Mapper {
 public:
  Mapper(Reader& reader, std::vector<SkippedMember>* skipped) : r(reader), skipped_(skipped) {}

  Reader& r;

  // Reads one record in object form (members in any order, unknown ones
  // skipped, each known key at most once, required keys checked in
  // declaration order at the end) or in array form (every field, in
  // declaration order).
  template <class R, std::size_t N>
  void read_record(const Shape<R, N>& shape, R& out);

  // Reads a JSON array whose elements are records read by `read_one`.
  template <class T>
  void read_list(std::vector<T>& out, void (*read_one)(Mapper&, T&));

 private:
  template <class R, std::size_t N>
  void note_skipped(const Shape<R, N>& shape, std::string_view key);
  template <class R>
  void read_field(const Field<R>& field, R& out);

  ListScratch lists_;
  std::vector<SkippedMember>* skipped_;
};

// Notes the member whose key the reader has just read, if asked to.
template <class R, std::size_t N>
void Mapper::note_skipped(const Shape<R, N>& shape, std::string_view key) {
  if (skipped_ == nullptr) return;
  SkippedMember m;
  m.record = shape.expectation.substr(std::string_view("struct ").size());
  m.key = std::string(key);
  m.at = SourcePosition{r.key_offset()};
  for (const Field<R>& f : shape.fields) m.known_keys.push_back(f.key);
  skipped_->push_back(std::move(m));
}

// Reads one field's value, noting where it starts.
template <class R>
void Mapper::read_field(const Field<R>& field, R& out) {
  if (field.at != nullptr) out.*field.at = SourcePosition{r.value_offset()};
  field.read(*this, out);
}

template <class R, std::size_t N>
void Mapper::read_record(const Shape<R, N>& shape, R& out) {
  static_assert(N <= 32, "seen-set is a 32-bit mask");
  if constexpr (requires { out.at; }) out.at = SourcePosition{r.value_offset()};
  if (r.begin_record(shape.expectation) == json::Form::Object) {
    std::uint32_t seen = 0;
    std::string_view key;
    while (r.next_key(key)) {
      std::size_t i = 0;
      while (i < N && !same_key(shape.fields[i].key, key)) ++i;
      if (i == N) {
        note_skipped(shape, key);
        r.skip_value();
        continue;
      }
      if (seen & (1u << i)) {
        std::string message = "duplicate field `" + std::string(key) + "`";
        r.skip_whitespace();
        r.fail(message);
      }
      seen |= 1u << i;
      read_field(shape.fields[i], out);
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
      read_field(shape.fields[i], out);
    }
    r.end_fixed_array();
  }
}

template <class T>
void Mapper::read_list(std::vector<T>& out, void (*read_one)(Mapper&, T&)) {
  out.clear();
  r.begin_array("a sequence");
  std::vector<T>& scratch = lists_.of(static_cast<const T*>(nullptr));
  scratch.clear();
  while (r.next_element()) read_one(*this, scratch.emplace_back());
  out.reserve(scratch.size());
  std::move(scratch.begin(), scratch.end(), std::back_inserter(out));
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

constexpr Shape<Arg, 2> kArgShape{
    "struct Arg",
    "struct Arg with 2 elements",
    {{
        {"name", false, [](Mapper& m, Arg& a) { m.r.read_string(a.name); }, &Arg::name_at},
        {"type", false, [](Mapper& m, Arg& a) { m.r.read_string(a.type); }, &Arg::type_at},
    }}};

void read_arg(Mapper& m, Arg& a) {
  m.read_record(kArgShape, a);
}

constexpr Shape<Function, 7> kFunctionShape{
    "struct Function",
    "struct Function with 7 elements",
    {{
        {"export", false, [](Mapper& m, Function& f) { m.r.read_string(f.export_); },
         &Function::export_at},
        {"name", false, [](Mapper& m, Function& f) { m.r.read_string(f.name); },
         &Function::name_at},
        {"args", false, [](Mapper& m, Function& f) { m.read_list(f.args, read_arg); },
         &Function::args_at},
        {"return", false, [](Mapper& m, Function& f) { m.r.read_string(f.return_); },
         &Function::return_at},
        {"docs", true, [](Mapper& m, Function& f) { read_optional_text(m.r, f.docs); },
         &Function::docs_at},
        {"min_supported_protocol", true,
         [](Mapper& m, Function& f) { read_optional_u32(m.r, f.min_supported_protocol); },
         &Function::min_at},
        {"max_supported_protocol", true,
         [](Mapper& m, Function& f) { read_optional_u32(m.r, f.max_supported_protocol); },
         &Function::max_at},
    }}};

void read_function(Mapper& m, Function& f) {
  m.read_record(kFunctionShape, f);
}

constexpr Shape<Module, 3> kModuleShape{
    "struct Module",
    "struct Module with 3 elements",
    {{
        {"name", false, [](Mapper& m, Module& mod) { m.r.read_string(mod.name); },
         &Module::name_at},
        {"export", false, [](Mapper& m, Module& mod) { m.r.read_string(mod.export_); },
         &Module::export_at},
        {"functions", false,
         [](Mapper& m, Module& mod) { m.read_list(mod.functions, read_function); },
         &Module::functions_at},
    }}};

void read_module(Mapper& m, Module& mod) {
  m.read_record(kModuleShape, mod);
}

constexpr Shape<Root, 1> kRootShape{
    "struct Root",
    "struct Root with 1 element",
    {{
        {"modules", false, [](Mapper& m, Root& root) { m.read_list(root.modules, read_module); }},
    }}};

}  // namespace

Result<Root, json::Error> parse_description(std::string_view json,
                                            std::vector<SkippedMember>* skipped) {
  Reader r(json);
  return parse_description(r, skipped);
}

Result<Root, json::Error> parse_description(Reader& r, std::vector<SkippedMember>* skipped) {
  try {
    Mapper mapper(r, skipped);
    Root root;
    mapper.read_record(kRootShape, root);
    r.finish();
    return root;
  } catch (json::Error& e) {
    return std::move(e);
  }
}

LoadedDescription load_env_file(const PathLiteral& literal, const LoadOptions& options) {
  LoadedDescription loaded{LoadFailure{Failure::Read, {}, std::nullopt}, {}, {}, std::nullopt};
  std::string resolved = abs_from_rel_to_manifest(literal.value);
  auto fail = [&](Failure kind, std::string_view what, const std::string& detail,
                  std::optional<json::Error> json = std::nullopt) {
    loaded.root = LoadFailure{
        kind,
        GeneratorError{"error " + std::string(what) + " file '" + literal.value + "': " + detail,
                       literal.span},
        std::move(json)};
    return std::move(loaded);
  };
  FileReader file(resolved, json::may_begin_document);
  switch (file.status()) {
    case WholeFile::Status::OpenFailed:
      return fail(Failure::Read, "reading", file.error());
    case WholeFile::Status::ReadFailed:
      return fail(Failure::Read, "parsing", file.error());
    case WholeFile::Status::Read:
    case WholeFile::Status::StoppedEarly:
      break;
  }
  LineIndex* lines = nullptr;
  if (options.keep_text) lines = &loaded.text.emplace(file.head());
  // The rest of a file worth reading streams through the reader's window;
  // a refused one is judged on its first bytes alone.
  const bool streamed = file.status() == WholeFile::Status::Read;
  Reader::Source rest = [&](char* into, std::size_t capacity) {
    std::size_t n = file.read(into, capacity);
    if (lines != nullptr) lines->append(std::string_view(into, n));
    return n;
  };
  Reader r = streamed ? Reader(file.head(), rest) : Reader(file.head());
  Result<Root, json::Error> parsed =
      parse_description(r, options.note_skipped ? &loaded.skipped : nullptr);
  if (streamed) {
    // Read to the end whatever the document held, as reading it whole did:
    // a failing read is the error to report, and only a file read whole
    // is tracked (the compiler reads every tracked file again; a FIFO or
    // device would block or never end).
    char drain[16 * 1024];
    while (rest(drain, sizeof drain) != 0) {
    }
    if (file.status() == WholeFile::Status::ReadFailed) {
      return fail(Failure::Read, "parsing", file.error());
    }
    loaded.files_read.push_back(std::move(resolved));
  }
  if (!parsed) {
    const std::string message = parsed.error().message();
    return fail(Failure::Parse, "parsing", message, std::move(parsed).error());
  }
  loaded.root = std::move(parsed).value();
  return loaded;
}

std::vector<std::string_view> record_keys(std::string_view record) {
  std::vector<std::string_view> keys;
  auto of = [&](const auto& shape) {
    if (shape.expectation.substr(std::string_view("struct ").size()) != record) return;
    for (const auto& f : shape.fields) keys.push_back(f.key);
  };
  of(kRootShape);
  of(kModuleShape);
  of(kFunctionShape);
  of(kArgShape);
  return keys;
}

}  // namespace hostgen
