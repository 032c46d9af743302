// One module builder per host function: a WebAssembly module whose export
// "test" passes its parameters to the imported host function, drops the
// result and returns the symbol "pass".
#include "description.h"
#include "generators.h"
#include "host_test.h"
#include "item_sink.h"
#include "tokens/template.h"

namespace hostgen::synth_dispatch_host_fn_tests {

namespace {

void emit_module_builder(RustWriter& out, const std::string& module_export,
                         const Function& function) {
  // One value fills all three `#arity` slots, so the import's arity, the parameter count of "test"
  // and the loop bound always agree. With three arguments the loop pushes locals 0, 1 and 2,
  // keeping the parameters in order.
  const auto arity = static_cast<std::uint32_t>(function.args.size());
  // The host function's result is dropped before "pass" is pushed, so the symbol is what "test"
  // returns.
  emit<R"(
    fn #builder() -> Vec<u8> {
        let mut me = ModEmitter::default_with_test_protocol();
        let f0 = me.import_func(#module_export, #function_export, Arity(#arity));
        let mut fe = me.func(Arity(#arity), 0);
        for i in 0..#arity { fe.push(Operand::Local(LocalRef(i))); }
        fe.call_func(f0);
        fe.drop();
        fe.push(Symbol::try_from_small_str("pass").unwrap());
        fe.finish_and_export("test").finish()
    }
  )">(
      out, "builder"_h = builder(function.name),
      "module_export"_h = [&](RustWriter& o) { o.push_string_literal(module_export); },
      "function_export"_h = [&](RustWriter& o) { o.push_string_literal(function.export_); },
      "arity"_h = [&](RustWriter& o) { o.push_u32_literal(arity); });
}

}  // namespace

Result<void> generate_wasm_module_calling_host_functions(const GeneratorInput& input,
                                                         ItemSink& out) {
  for (const Module& module : input.root.modules) {
    for (const Function& function : module.functions) {
      // No protocol range check applies here: out-of-range functions get a builder too. The
      // builder is named after `function.name`, while the import uses the `export_` strings.
      emit_module_builder(out.text(), module.export_, function);
      out.end_items();
    }
  }
  return {};
}

}  // namespace hostgen::synth_dispatch_host_fn_tests
