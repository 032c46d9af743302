// Invalid-object-handle dispatch tests: for every object-typed argument of
// every in-range host function, one test passing a handle that names no
// object there, with valid objects or plain values everywhere else.
#include "synth_dispatch_host_fn_tests/invalid_handle_tests.h"

#include <string>
#include <string_view>

#include "description.h"
#include "generators.h"
#include "item_sink.h"
#include "synth_dispatch_host_fn_tests/dispatch_test.h"
#include "synth_dispatch_host_fn_tests/protocol.h"
#include "tokens/template.h"
#include "tokens/token_cache.h"

namespace hostgen::synth_dispatch_host_fn_tests {

namespace {

// A valid object passed to verify_sig_ed25519 at position 2 (its signature)
// is made 64 bytes long, the length of an ed25519 signature.
constexpr std::string_view kSizedObjectFunction = "verify_sig_ed25519";
constexpr std::size_t kSizedObjectPosition = 2;

// Appends the argument at `position` of a test whose invalid handle is at
// `invalid_position`.
void emit_argument(RustWriter& out, IdentCache& idents, const Function& function,
                   std::size_t position, std::size_t invalid_position) {
  const std::string& type = function.args[position].type;
  const Ident& type_name = idents.get(type);
  // The invalid position is tested first, so it wins over the sized-object case below. A type such
  // as U32Val takes this branch at every position, because its plain value is a valid argument;
  // for an object type the same expression is the handle that names no object.
  if (position == invalid_position || !is_object_type(type)) {
    emit<R"(#type_name::test_val())">(out, "type_name"_h = type_name);
  } else if (function.name == kSizedObjectFunction && position == kSizedObjectPosition) {
    emit<R"(#type_name::test_object_with_initial_length(&host, 64).to_val())">(
        out, "type_name"_h = type_name);
  } else {
    emit<R"(#type_name::test_object(&host).to_val())">(out, "type_name"_h = type_name);
  }
}

// For a function `f` taking (U32Val, BytesObject) and invalid position 1, the test is
// `invalid_object_handle_f_arg_1` and its vector holds `U32Val::test_val(),
// BytesObject::test_val()`.
void emit_invalid_handle_test(RustWriter& out, IdentCache& idents, const Function& function,
                              const ProtocolBounds& bounds, std::size_t invalid_position) {
  std::string name = "invalid_object_handle_" + function.name + "_arg_";
  name += std::to_string(invalid_position);
  emit_dispatch_test(out, name, function.name, &bounds, [&](RustWriter& calls) {
    emit_invalid_input_call(calls, [&](RustWriter& args) {
      emit_args_vector(args,
                       each_index(function.args.size(), [&](RustWriter& arg, std::size_t position) {
                         emit_argument(arg, idents, function, position, invalid_position);
                       }));
    });
  });
}

}  // namespace

// Null bounds give both tests no protocol gate. Each calls the builder of kSpecialCaseFunction by
// name, and builders are written only for functions in the description, so the generated code
// needs a function of that name there.
void emit_invalid_obj_call_for_special_cases(RustWriter& out) {
  emit_dispatch_test(out, "invalid_object_handle_recover_key_ecdsa_secp256k1_arg_0",
                     kSpecialCaseFunction, nullptr, [](RustWriter& calls) {
                       emit_invalid_input_call(calls, [](RustWriter& args) {
                         // `sig` is first the decoded bytes, then the host object made from them.
                         // That object exists before the vector is built, so the handle at
                         // position 0 is the only invalid one.
                         emit<R"(
            let sig: Vec<u8> = hex::FromHex::from_hex(b"90f27b8b488db00b00606796d2987f6a5f59ae62ea05effe84fef5b8b0e549984a691139ad57a3f0b906637673aa2f63d1f55cb1a69199d4009eea23ceaddc93").unwrap();
            let sig = host.add_host_object(ScBytes(sig.try_into().unwrap())).unwrap();
            let args = HostVec::from_vec(vec![BytesObject::test_val(), sig.to_val(), U32Val::test_val_with_initial_value(0_i64)])?;
          )">(args);
                       });
                     });
  emit_dispatch_test(out, "invalid_object_handle_recover_key_ecdsa_secp256k1_arg_1",
                     kSpecialCaseFunction, nullptr, [](RustWriter& calls) {
                       emit_invalid_input_call(calls, [](RustWriter& args) {
                         // The roles swap here: position 0 is an object made in `host`, position 1
                         // the bare handle.
                         emit<R"(
            let args = HostVec::from_vec(vec![BytesObject::test_object(&host).to_val(), BytesObject::test_val(), U32Val::test_val_with_initial_value(1)])?;
          )">(args);
                       });
                     });
}

bool is_object_type(std::string_view type) {
  constexpr std::string_view suffix = "Object";
  // The length check has to come first: for "Val" the subtraction 3 - 6 would wrap around and
  // substr would throw. For "BytesObject" it is 11 - 6 = 5, and the text from offset 5 is
  // "Object".
  return type.size() >= suffix.size() && type.substr(type.size() - suffix.size()) == suffix;
}

Result<void> generate_hostfn_call_with_invalid_obj_handles(const GeneratorInput& input,
                                                           ItemSink& out) {
  IdentCache idents;  // argument types recur across every test
  for (const Module& module : input.root.modules) {
    for (const Function& function : module.functions) {
      if (!check_function_protocol_is_in_range(function)) continue;
      // The fixed tests already use this function's `_arg_0` and `_arg_1` names, so generating
      // tests for object arguments at those positions would define the same Rust function twice.
      if (function.name == kSpecialCaseFunction) continue;
      const ProtocolBounds bounds(function);
      for (std::size_t i = 0; i < function.args.size(); ++i) {
        if (is_object_type(function.args[i].type)) {
          emit_invalid_handle_test(out.text(), idents, function, bounds, i);
          out.end_items();
        }
      }
    }
  }
  // This runs after the loops and depends on nothing in them, so the two fixed tests are written
  // even when the description has no modules.
  emit_invalid_obj_call_for_special_cases(out.text());
  out.end_items();
  return {};
}

}  // namespace hostgen::synth_dispatch_host_fn_tests
