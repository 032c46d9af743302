// Module builders for the host functions that touch linear memory. Each
// builder's module imports the function and exports "loadmem1", "loadmem2"
// and "loadmem3": each clears [0, 65536), writes its image, then passes its
// own parameters to the import and returns its result.
//
// The images, which the fixed test families point into:
//   loadmem1  [0, 256)        32 key slices (8 << 32 | 65280 + 8i)
//             [256, 264)      one slice of 8 bytes at 65536 (just past memory)
//             [264, 272)      one slice of 9 bytes at 65528 (crossing the end)
//             [65024, 65280)  values 100..=131
//             [65280, 65536)  32 keys: '1'..'6' then 'a'..'z', each 8 times
//   loadmem2  [0, 256)        32 key slices (8 << 32 | 64768 + 8i)
//             [64768, 65024)  the 32 keys
//             [65024, 65280)  32 times i64::MAX, which is no value
//             [65280, 65536)  values 100..=131
//   loadmem3  [65280, 65536)  'D' for symbol_new_from_linear_memory, else 7
// Everything else is zero.
#include "synth_linear_memory_tests/preloaded_modules.h"

#include <cstdint>
#include <string_view>

#include "description.h"
#include "generators.h"
#include "host_test.h"
#include "tokens/template.h"

namespace hostgen::synth_linear_memory_tests {
namespace {

constexpr std::string_view kSelector = "_linear_memory";

// The builder's values are made where the text uses them, so that a name
// that is no identifier panics before anything after it is written.
void emit_builder(RustWriter& out, std::string_view module_export, const Function& function) {
  // Made once for its five uses (a tree shares its text).
  const Literal arity = Literal::u32_suffixed(static_cast<std::uint32_t>(function.args.size()));
  emit<R"(
    fn #builder() -> Vec<u8> {
        let mut me = ModEmitter::default_with_test_protocol();
        let f0 = me.import_func(#module_export, #function_export, Arity(#arity));

        let mut f1 = me.func(Arity(#arity), 0);
        f1.i32_const(0u64 as i32);
        f1.i32_const(0);
        f1.i32_const(65536u64 as i32);
        f1.memory_fill();
        let b: Vec<u8> = ('1'..='6').chain('a'..='z').flat_map(|c| std::iter::repeat(c as u8).take(8)).collect();
        for i in 0..b.len() {
            f1.i32_const((65280u64 + i as u64) as i32);
            f1.i64_const(b[i] as i64);
            f1.i64_store8(0, 0);
        }
        for i in 0..32u64 {
            f1.i32_const((65024u64 + i * 8) as i32);
            f1.i64_const(U32Val::from(i as u32 + 100).to_val().get_payload() as i64);
            f1.i64_store(0, 0);
        }
        for i in 0..32u64 {
            let ptr = 65280u64 + 8 * i;
            let len = 8u64;
            let slice = len << 32 | ptr;
            f1.i32_const((0u64 + i * 8) as i32);
            f1.i64_const(slice as i64);
            f1.i64_store(0, 0);
        }
        {
            let ptr = 65536u64;
            let len = 8u64;
            let slice = len << 32 | ptr;
            f1.i32_const(256u64 as i32);
            f1.i64_const(slice as i64);
            f1.i64_store(0, 0);
        }
        {
            let ptr = 65536u64 - 8;
            let len = 9u64;
            let slice = len << 32 | ptr;
            f1.i32_const((264u64) as i32);
            f1.i64_const(slice as i64);
            f1.i64_store(0, 0);
        }
        for i in 0..#arity {
            f1.push(Operand::Local(LocalRef(i)));
        }
        f1.call_func(f0);
        me = f1.finish_and_export("loadmem1");

        let mut f2 = me.func(Arity(#arity), 0);
        f2.i32_const(0u64 as i32);
        f2.i32_const(0);
        f2.i32_const(65536u64 as i32);
        f2.memory_fill();
        for i in 0..32u64 {
            f2.i32_const((65280u64 + i * 8) as i32);
            f2.i64_const(U32Val::from(i as u32 + 100).to_val().get_payload() as i64);
            f2.i64_store(0, 0);
        }
        for i in 0..32u64 {
            f2.i32_const((65024u64 + i * 8) as i32);
            f2.i64_const(i64::MAX);
            f2.i64_store(0, 0);
        }
        let b: Vec<u8> = ('1'..='6').chain('a'..='z').flat_map(|c| std::iter::repeat(c as u8).take(8)).collect();
        for i in 0..b.len() {
            f2.i32_const((64768u64 + i as u64) as i32);
            f2.i64_const(b[i] as i64);
            f2.i64_store8(0, 0);
        }
        for i in 0..32u64 {
            let ptr = 64768u64 + 8 * i;
            let len = 8u64;
            let slice = len << 32 | ptr;
            f2.i32_const((0u64 + i * 8) as i32);
            f2.i64_const(slice as i64);
            f2.i64_store(0, 0);
        }
        for i in 0..#arity {
            f2.push(Operand::Local(LocalRef(i)));
        }
        f2.call_func(f0);
        me = f2.finish_and_export("loadmem2");

        let mut f3 = me.func(Arity(#arity), 0);
        f3.i32_const(0u64 as i32);
        f3.i32_const(0);
        f3.i32_const(65536u64 as i32);
        f3.memory_fill();
        f3.i32_const(65280u64 as i32);
        if #name == "symbol_new_from_linear_memory" {
            f3.i32_const('D' as i32);
        } else {
            f3.i32_const(7);
        }
        f3.i32_const(256u64 as i32);
        f3.memory_fill();
        for i in 0..#arity {
            f3.push(Operand::Local(LocalRef(i)));
        }
        f3.call_func(f0);
        me = f3.finish_and_export("loadmem3");

        me.finish()
    }
  )">(out, "builder"_h = builder(function.name), "module_export"_h = string_literal(module_export),
      "function_export"_h = string_literal(function.export_), "arity"_h = arity,
      "name"_h = string_literal(function.name));
}

}  // namespace

bool has_preloaded_memory_builder(std::string_view function_name) {
  return function_name.find(kSelector) != std::string_view::npos;
}

Result<void> generate_wasm_module_with_preloaded_linear_memory(const GeneratorInput& input,
                                                               ItemSink& out) {
  for (const Module& module : input.root.modules) {
    for (const Function& function : module.functions) {
      if (has_preloaded_memory_builder(function.name)) {
        emit_builder(out.text(), module.export_, function);
        out.end_items();
      }
    }
  }
  return {};
}

}  // namespace hostgen::synth_linear_memory_tests
