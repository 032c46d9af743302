// Tests of the three host functions that read keys through a table of key
// slices, run against the "loadmem1" image: the whole well-formed table, a
// table of one slice starting at the end of memory (256), and one of a slice
// crossing it by a byte (264).
#include <array>
#include <string>
#include <string_view>

#include "error.h"
#include "generators.h"
#include "synth_linear_memory_tests/test_case.h"
#include "tokens/template.h"

namespace hostgen::synth_linear_memory_tests {
namespace {

constexpr MapStatement kNoMap{};
constexpr MapStatement kFullMap{MapKind::full};
constexpr MapStatement one_entry(Fragment r) {
  return {MapKind::one_entry, r};
}

struct KeySliceCase {
  std::string_view function;
  MapStatement map;
  Fragment a1, a2, a3;
  Check check;
};

struct KeySliceFamily {
  std::string_view test_name;
  std::array<KeySliceCase, 3> cases;
};

// clang-format off
constexpr KeySliceFamily kFamilies[] = {
    {"test_calling_{}_with_good_slices_ok", {{
        {"map_new_from_linear_memory",    kNoMap,              "0u64 as u32"_frag, "65024u64 as u32"_frag, "32"_frag, Check::ok},
        {"symbol_index_in_linear_memory", kNoMap,              "0u64 as u32"_frag, "32"_frag,              ""_frag,   Check::index},
        {"map_unpack_to_linear_memory",   kFullMap,            "0u64 as u32"_frag, "65024u64 as u32"_frag, "32"_frag, Check::ok},
    }}},
    {"test_calling_{}_with_bad_key_ptr", {{
        {"map_new_from_linear_memory",    kNoMap,              "256u64 as u32"_frag, "65024u64 as u32"_frag, "1"_frag, Check::bounds},
        {"symbol_index_in_linear_memory", kNoMap,              "256u64 as u32"_frag, "1"_frag,               ""_frag,  Check::bounds},
        {"map_unpack_to_linear_memory",   one_entry("8"_frag), "256u64 as u32"_frag, "65024u64 as u32"_frag, "1"_frag, Check::bounds},
    }}},
    {"test_calling_{}_with_bad_key_length", {{
        {"map_new_from_linear_memory",    kNoMap,              "264u64 as u32"_frag, "65024u64 as u32"_frag, "1"_frag, Check::bounds},
        {"symbol_index_in_linear_memory", kNoMap,              "264u64 as u32"_frag, "1"_frag,               ""_frag,  Check::bounds},
        {"map_unpack_to_linear_memory",   one_entry("9"_frag), "264u64 as u32"_frag, "65024u64 as u32"_frag, "1"_frag, Check::bounds},
    }}},
};
// clang-format on

// The symbol `kkkkkkkk` (key 16 of the image), then A1 and A2; the vector
// ends with a comma.
void symbol_shape(RustWriter& out, Fragment a1, Fragment a2) {
  emit<R"(
    let args = HostVec::from_vec(vec![
        SymbolSmall::try_from_str("kkkkkkkk").unwrap().to_val(),
        U32Val::from(#a1).to_val(),
        U32Val::from(#a2).to_val(),
    ])?;
  )">(out, "a1"_h = a1, "a2"_h = a2);
}

void key_slice_arguments(RustWriter& out, const KeySliceCase& c) {
  if (c.function == "map_new_from_linear_memory") return positions_shape(out, c.a1, c.a2, c.a3);
  if (c.function == "symbol_index_in_linear_memory") return symbol_shape(out, c.a1, c.a2);
  if (c.function == "map_unpack_to_linear_memory") {
    return map_unpack_shape(out, c.map, c.a1, c.a2, c.a3);
  }
  throw Panic("no key-slice argument shape for " + std::string(c.function));
}

}  // namespace

void generate_tests_for_malformed_key_slices(ItemSink& sink) {
  for (const KeySliceFamily& family : kFamilies) {
    for (const KeySliceCase& c : family.cases) {
      emit_test_function(
          sink.text(), {family.test_name, c.function, c.check},
          [&](RustWriter& args) { key_slice_arguments(args, c); }, "loadmem1",
          DebugStatement::absent);
      sink.end_items();
    }
  }
}

}  // namespace hostgen::synth_linear_memory_tests
