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

enum class MapKind { none, full, one_entry };
struct MapStatement {
  MapKind kind = MapKind::none;
  std::string_view r = {};  // key length of the one-entry map
};
constexpr MapStatement kNoMap{};
constexpr MapStatement kFullMap{MapKind::full};
constexpr MapStatement one_entry(std::string_view r) {
  return {MapKind::one_entry, r};
}

struct Case {
  std::string_view function;
  MapStatement map;
  std::string_view a1, a2, a3;
  Check check;
};

struct KeySliceFamily {
  std::string_view test_name;
  std::array<Case, 3> cases;
};

// clang-format off
constexpr KeySliceFamily kFamilies[] = {
    {"test_calling_{}_with_good_slices_ok", {{
        {"map_new_from_linear_memory",    kNoMap,   "0u64 as u32", "65024u64 as u32", "32", Check::ok},
        {"symbol_index_in_linear_memory", kNoMap,   "0u64 as u32", "32",              "",   Check::index},
        {"map_unpack_to_linear_memory",   kFullMap, "0u64 as u32", "65024u64 as u32", "32", Check::ok},
    }}},
    {"test_calling_{}_with_bad_key_ptr", {{
        {"map_new_from_linear_memory",    kNoMap,         "256u64 as u32", "65024u64 as u32", "1", Check::bounds},
        {"symbol_index_in_linear_memory", kNoMap,         "256u64 as u32", "1",               "",  Check::bounds},
        {"map_unpack_to_linear_memory",   one_entry("8"), "256u64 as u32", "65024u64 as u32", "1", Check::bounds},
    }}},
    {"test_calling_{}_with_bad_key_length", {{
        {"map_new_from_linear_memory",    kNoMap,         "264u64 as u32", "65024u64 as u32", "1", Check::bounds},
        {"symbol_index_in_linear_memory", kNoMap,         "264u64 as u32", "1",               "",  Check::bounds},
        {"map_unpack_to_linear_memory",   one_entry("9"), "264u64 as u32", "65024u64 as u32", "1", Check::bounds},
    }}},
};
// clang-format on

// The symbol `kkkkkkkk` (key 16 of the image), then A1 and A2; the vector
// ends with a comma.
TokenStream symbol_shape(std::string_view a1, std::string_view a2) {
  return quote<R"(
    let args = HostVec::from_vec(vec![
        SymbolSmall::try_from_str("kkkkkkkk").unwrap().to_val(),
        U32Val::from(#a1).to_val(),
        U32Val::from(#a2).to_val(),
    ])?;
  )">("a1"_h = fragment(a1), "a2"_h = fragment(a2));
}

TokenStream map_statement(const MapStatement& map) {
  switch (map.kind) {
    case MapKind::none:
      break;
    case MapKind::full:
      return full_map_statement();
    case MapKind::one_entry:
      return one_entry_map_statement(map.r);
  }
  return {};
}

TokenStream argument_statements(const Case& c) {
  if (c.function == "map_new_from_linear_memory") return positions_shape(c.a1, c.a2, c.a3);
  if (c.function == "symbol_index_in_linear_memory") return symbol_shape(c.a1, c.a2);
  if (c.function == "map_unpack_to_linear_memory") {
    return map_unpack_shape(map_statement(c.map), c.a1, c.a2, c.a3);
  }
  throw Panic("no key-slice argument shape for " + std::string(c.function));
}

}  // namespace

TokenStream generate_tests_for_malformed_key_slices() {
  TokenStream out;
  for (const KeySliceFamily& family : kFamilies) {
    for (const Case& c : family.cases) {
      emit_test_function(out,
                         make_case(family.test_name, c.function, argument_statements(c),
                                   check_statements(c.check)),
                         "loadmem1", DebugStatement::absent);
    }
  }
  return out;
}

}  // namespace hostgen::synth_linear_memory_tests
