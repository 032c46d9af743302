// Tests of the seven host functions that make bytes, strings or symbols from a
// byte range of linear memory or copy bytes between such an object and
// memory, run against the "loadmem3" image (256 filled bytes at 65280): good
// ranges, an object one byte short (copies into memory), a position past the
// end of memory and a range that ends one byte past it.
#include <span>
#include <string>
#include <string_view>

#include "error.h"
#include "generators.h"
#include "synth_linear_memory_tests/test_case.h"
#include "tokens/template.h"

namespace hostgen::synth_linear_memory_tests {
namespace {

constexpr Family kGoodInputs{"test_calling_{}_with_good_inputs_ok", Check::ok};
constexpr Family kNotEnoughBytes{"test_calling_{}_with_not_enough_bytes", Check::object_bounds};
constexpr Family kBytesPosOob{"test_calling_{}_with_bytes_pos_oob", Check::bounds};
constexpr Family kBytesLengthOob{"test_calling_{}_with_bytes_length_oob", Check::bounds};

constexpr std::string_view kReadFunctions[] = {
    "bytes_new_from_linear_memory",
    "string_new_from_linear_memory",
    "symbol_new_from_linear_memory",
};
constexpr std::string_view kByteCopies[] = {
    "bytes_copy_from_linear_memory",
    "bytes_copy_to_linear_memory",
    "string_copy_to_linear_memory",
};
constexpr std::string_view kByteCopiesToMemory[] = {
    "bytes_copy_to_linear_memory",
    "string_copy_to_linear_memory",
};
constexpr std::string_view kSymbolCopy[] = {"symbol_copy_to_linear_memory"};

// One row per group of functions that share their fragments, in output
// order. C is the object's size (empty for the read functions), P the memory
// position, L the length.
struct Case {
  const Family* family;
  std::span<const std::string_view> functions;
  Fragment c, p, l;
};

// clang-format off
constexpr Case kCases[] = {
    {&kGoodInputs,     kReadFunctions,      ""_frag,             "65280u64 as u32"_frag,               "32u64 as u32"_frag},
    {&kGoodInputs,     kByteCopies,         "256u64"_frag,       "65280u64 as u32"_frag,               "256u64 as u32"_frag},
    {&kGoodInputs,     kSymbolCopy,         "32u64"_frag,        "65280u64 as u32"_frag,               "32u64 as u32"_frag},
    {&kNotEnoughBytes, kByteCopiesToMemory, "(256u64 - 1)"_frag, "65280u64 as u32"_frag,               "256u64 as u32"_frag},
    {&kNotEnoughBytes, kSymbolCopy,         "(32u64 - 1)"_frag,  "65280u64 as u32"_frag,               "32u64 as u32"_frag},
    {&kBytesPosOob,    kReadFunctions,      ""_frag,             "65536u64 as u32"_frag,               "32u64 as u32"_frag},
    {&kBytesPosOob,    kByteCopies,         "256u64"_frag,       "65536u64 as u32"_frag,               "256u64 as u32"_frag},
    {&kBytesPosOob,    kSymbolCopy,         "32u64"_frag,        "65536u64 as u32"_frag,               "32u64 as u32"_frag},
    {&kBytesLengthOob, kReadFunctions,      ""_frag,             "(65536u64 - 32u64 + 1) as u32"_frag, "32u64 as u32"_frag},
    {&kBytesLengthOob, kByteCopies,         "256u64"_frag,       "(65280u64 + 1) as u32"_frag,         "256u64 as u32"_frag},
    // Takes the position of the read functions, not that of the other copies.
    {&kBytesLengthOob, kSymbolCopy,         "32u64"_frag,        "(65536u64 - 32u64 + 1) as u32"_frag, "32u64 as u32"_frag},
};
// clang-format on

// The local that holds the object of a copy function, and the object's type.
struct ObjectKind {
  std::string_view function;
  std::string_view local;
  std::string_view type;
};
constexpr ObjectKind kObjectKinds[] = {
    {"bytes_copy_from_linear_memory", "bo", "ScBytes"},
    {"bytes_copy_to_linear_memory", "bo", "ScBytes"},
    {"string_copy_to_linear_memory", "so", "ScString"},
    {"symbol_copy_to_linear_memory", "syo", "ScSymbol"},
};

// The byte range at P of length L.
void read_shape(RustWriter& out, Fragment p, Fragment l) {
  emit<R"(
    let args = HostVec::from_vec(vec![U32Val::from(#p).to_val(), U32Val::from(#l).to_val()])?;
  )">(out, "p"_h = p, "l"_h = l);
}

// An object of C bytes, each 5; then the object, position 0 in it, P and L.
void object_shape(RustWriter& out, const ObjectKind& kind, const Case& c) {
  emit<R"(
    let #local = host.add_host_object(#type::try_from(vec![5; #c as usize]).unwrap()).unwrap();
    let args = HostVec::from_vec(vec![
        #local.to_val(),
        U32Val::from(0).to_val(),
        U32Val::from(#p).to_val(),
        U32Val::from(#l).to_val()
    ])?;
  )">(out, "local"_h = ident(kind.local), "type"_h = ident(kind.type), "c"_h = c.c, "p"_h = c.p,
      "l"_h = c.l);
}

void argument_statements(RustWriter& out, std::string_view function, const Case& c) {
  for (const ObjectKind& kind : kObjectKinds) {
    if (kind.function == function) return object_shape(out, kind, c);
  }
  for (std::string_view read : kReadFunctions) {
    if (read == function) return read_shape(out, c.p, c.l);
  }
  throw Panic("no bytes argument shape for " + std::string(function));
}

}  // namespace

void generate_tests_for_bytes(ItemSink& sink) {
  for (const Case& c : kCases) {
    for (std::string_view function : c.functions) {
      emit_test_function(
          sink.text(), {c.family->test_name, function, c.family->check},
          [&](RustWriter& args) { argument_statements(args, function, c); }, "loadmem3",
          DebugStatement::present);
      sink.end_items();
    }
  }
}

}  // namespace hostgen::synth_linear_memory_tests
