// Tests of the four host functions that read or write a run of 8-byte values,
// run against the "loadmem2" image: valid values (65280), values that are no
// payload (65024), a position past the end of memory (65536) and a run that
// ends past it.
#include <string>
#include <string_view>

#include "error.h"
#include "generators.h"
#include "synth_linear_memory_tests/test_case.h"
#include "tokens/template.h"

namespace hostgen::synth_linear_memory_tests {
namespace {

constexpr Family kGoodValData{"test_calling_{}_with_good_val_data_ok", Check::ok};
constexpr Family kInvalidVals{"test_calling_{}_with_invalid_vals", Check::invalid_input};
constexpr Family kPosOutOfRange{"test_calling_{}_with_pos_out_of_range", Check::bounds};
constexpr Family kLengthTooLong{"test_calling_{}_with_length_too_long", Check::bounds};

// One row per emitted test, in output order. E is the end of the value range
// of the vector-unpack shape; unused columns are empty.
struct ValDataCase {
  const Family* family;
  std::string_view function;
  Fragment e, a1, a2, a3;
};

// clang-format off
constexpr ValDataCase kValDataCases[] = {
    {&kGoodValData,   "map_new_from_linear_memory",  ""_frag,       "0u64 as u32"_frag,     "65280u64 as u32"_frag,     "32"_frag},
    {&kGoodValData,   "vec_new_from_linear_memory",  ""_frag,       "65280u64 as u32"_frag, "32"_frag,                  ""_frag},
    {&kGoodValData,   "map_unpack_to_linear_memory", ""_frag,       "0u64 as u32"_frag,     "65280u64 as u32"_frag,     "32"_frag},
    {&kGoodValData,   "vec_unpack_to_linear_memory", "132u32"_frag, "65280u64 as u32"_frag, "32"_frag,                  ""_frag},
    {&kInvalidVals,   "map_new_from_linear_memory",  ""_frag,       "0u64 as u32"_frag,     "65024u64 as u32"_frag,     "32"_frag},
    {&kInvalidVals,   "vec_new_from_linear_memory",  ""_frag,       "65024u64 as u32"_frag, "32"_frag,                  ""_frag},
    {&kPosOutOfRange, "map_new_from_linear_memory",  ""_frag,       "0u64 as u32"_frag,     "65536u64 as u32"_frag,     "32"_frag},
    {&kPosOutOfRange, "vec_new_from_linear_memory",  ""_frag,       "65536u64 as u32"_frag, "32"_frag,                  ""_frag},
    {&kPosOutOfRange, "map_unpack_to_linear_memory", ""_frag,       "0u64 as u32"_frag,     "65536u64 as u32"_frag,     "32"_frag},
    {&kPosOutOfRange, "vec_unpack_to_linear_memory", "132u32"_frag, "65536u64 as u32"_frag, "32"_frag,                  ""_frag},
    {&kLengthTooLong, "map_new_from_linear_memory",  ""_frag,       "0u64 as u32"_frag,     "65280u64 as u32"_frag,     "33"_frag},
    {&kLengthTooLong, "vec_new_from_linear_memory",  ""_frag,       "65280u64 as u32"_frag, "33"_frag,                  ""_frag},
    // Keeps the count and moves the values one byte forward instead.
    {&kLengthTooLong, "map_unpack_to_linear_memory", ""_frag,       "0u64 as u32"_frag,     "65280u64 as u32 + 1"_frag, "32"_frag},
    {&kLengthTooLong, "vec_unpack_to_linear_memory", "133u32"_frag, "65280u64 as u32"_frag, "33"_frag,                  ""_frag},
};
// clang-format on

// The value run at A1 with A2 values.
void two_positions_shape(RustWriter& out, Fragment a1, Fragment a2) {
  emit<R"(
    let args = HostVec::from_vec(vec![U32Val::from(#a1).to_val(), U32Val::from(#a2).to_val()])?;
  )">(out, "a1"_h = a1, "a2"_h = a2);
}

// A host vector of the values 100 up to E (exclusive), then A1 and A2.
void vector_unpack_shape(RustWriter& out, Fragment e, Fragment a1, Fragment a2) {
  emit<R"(
    let vv: Vec<Val> = (100..#e).into_iter().map(|u| U32Val::from(u).to_val()).collect();
    let v = HostVec::from_vec(vv).unwrap();
    let args = HostVec::from_vec(vec![
        host.add_host_object(v).unwrap().to_val(),
        U32Val::from(#a1).to_val(),
        U32Val::from(#a2).to_val()
    ])?;
  )">(out, "e"_h = e, "a1"_h = a1, "a2"_h = a2);
}

void val_data_arguments(RustWriter& out, const ValDataCase& c) {
  if (c.function == "map_new_from_linear_memory") return positions_shape(out, c.a1, c.a2, c.a3);
  if (c.function == "vec_new_from_linear_memory") return two_positions_shape(out, c.a1, c.a2);
  if (c.function == "map_unpack_to_linear_memory") {
    return map_unpack_shape(out, MapStatement{MapKind::full}, c.a1, c.a2, c.a3);
  }
  if (c.function == "vec_unpack_to_linear_memory") {
    return vector_unpack_shape(out, c.e, c.a1, c.a2);
  }
  throw Panic("no value-data argument shape for " + std::string(c.function));
}

}  // namespace

void generate_tests_for_malformed_val_data(ItemSink& sink) {
  for (const ValDataCase& c : kValDataCases) {
    emit_test_function(
        sink.text(), {c.family->test_name, c.function, c.family->check},
        [&](RustWriter& args) { val_data_arguments(args, c); }, "loadmem2",
        DebugStatement::present);
    sink.end_items();
  }
}

}  // namespace hostgen::synth_linear_memory_tests
