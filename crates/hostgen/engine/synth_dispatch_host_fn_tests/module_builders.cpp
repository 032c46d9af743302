// One module builder per host function: a WebAssembly module whose export
// "test" passes its parameters to the imported host function, drops the
// result and returns the symbol "pass".
#include "description.h"
#include "generators.h"
#include "host_test.h"
#include "item_sink.h"
#include "tokens/template.h"
#include "tokens/token_cache.h"

namespace hostgen::synth_dispatch_host_fn_tests {

namespace {

// Export names and arities recur across modules: each is encoded once.
struct Literals {
  StringLiteralCache exports;
  U32LiteralCache arities;
};

void emit_module_builder(RustWriter& out, Literals& literals, const std::string& module_export,
                         const Function& function) {
  const auto arity = static_cast<std::uint32_t>(function.args.size());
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
  )">(out, "builder"_h = builder(function.name),
      "module_export"_h = literals.exports.get(module_export),
      "function_export"_h = literals.exports.get(function.export_),
      "arity"_h = literals.arities.get(arity));
}

}  // namespace

Result<void> generate_wasm_module_calling_host_functions(const GeneratorInput& input,
                                                         ItemSink& out) {
  Literals literals;
  for (const Module& module : input.root.modules) {
    for (const Function& function : module.functions) {
      emit_module_builder(out.text(), literals, module.export_, function);
      out.end_items();
    }
  }
  return {};
}

}  // namespace hostgen::synth_dispatch_host_fn_tests
