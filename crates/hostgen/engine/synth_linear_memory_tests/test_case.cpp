/*
 * Writes complete Rust test functions as text, one for each call of emit_test_function. A fixed
 * template builds the module, registers it with a test host and calls one export, while the
 * caller's argument writer and a check chosen by enumerator fill its holes. The shape functions
 * are meant to run inside that argument hole. The pieces are joined only by the Rust names they
 * emit: argument statements use `host` and must define `args`, and checks read `res`.
 */
#include "synth_linear_memory_tests/test_case.h"

#include <string>

#include "error.h"
#include "host_test.h"

namespace hostgen::synth_linear_memory_tests {
namespace {

// Replaces the first "{}" only; a second one would stay in the name.
std::string test_name(const TestCase& test_case) {
  std::string name(test_case.test_name);
  const auto at = name.find("{}");
  if (at == std::string::npos) {
    throw Panic("test-name format without \"{}\": " + name);
  }
  name.replace(at, 2, test_case.function);
  return name;
}

void write_checks(RustWriter& out, Check check) {
  switch (check) {
    case Check::ok:
      return emit<R"(assert!(res.is_ok());)">(out);
    // Key 16 counts from zero through '1'..'6' (0 to 5) and then 'a' (6), so 'k' is 6 + 10 = 16.
    // The `?` makes a failed call end the emitted test with its error.
    case Check::index:
      return emit<R"(
        assert_eq!(res?.get_payload(), U32Val::from(16).to_val().get_payload());
      )">(out);
    case Check::invalid_input:
      return emit<R"(#assertion)">(out, "assertion"_h = invalid_input_assertion);
    case Check::bounds:
      return emit<R"(
        assert!(HostError::result_matches_err(res, (ScErrorType::WasmVm, ScErrorCode::IndexBounds)));
      )">(out);
    case Check::object_bounds:
      return emit<R"(
        assert!(HostError::result_matches_err(res, (ScErrorType::Object, ScErrorCode::IndexBounds)));
      )">(out);
  }
  // Reached only by a value outside the enumerators, since each case returns.
  throw Panic("unknown check");
}

// MapKind::none leaves `vv` undefined, so map_unpack_shape needs one of the other kinds.
void write_map_statement(RustWriter& out, const MapStatement& map) {
  switch (map.kind) {
    case MapKind::none:
      return;
    // 6 digits and 26 letters give 32 keys, matched by the 32 values of 100..132; 'k' is paired
    // with 116.
    case MapKind::full:
      return emit<R"(
        let vv: Vec<(Val, Val)> = ('1'..='6')
            .chain('a'..='z')
            .map(|c| SymbolSmall::try_from_str(c.to_string().repeat(8).as_str()).unwrap().to_val())
            .zip((100..132u32).into_iter().map(|u| U32Val::from(u).to_val()))
            .collect();
      )">(out);
    // The key tables pass 8 or 9 as R, the length of the slice the test points at.
    case MapKind::one_entry:
      return emit<R"(
        let vv: Vec<(Val, Val)> = vec![(
            SymbolSmall::try_from_str('k'.to_string().repeat(#r).as_str()).unwrap().to_val(),
            U32Val::from(999).to_val(),
        )];
      )">(out, "r"_h = map.r);
  }
}

}  // namespace

void emit_test_function(RustWriter& out, const TestCase& test_case, Statements args,
                        std::string_view export_name, DebugStatement debug) {
  // Formed before the template is emitted, so a format without "{}" panics with nothing written to
  // `out`.
  const std::string name = test_name(test_case);
  // The emitted `args` is defined twice: the argument statements make the vector, then the next
  // line shadows it with its host object.
  emit<R"(
    #[test]
    fn #test() -> Result<(), HostError> {
        let wasm = #builder();
        let host = observe_host!(Host::test_host_with_recording_footprint());
        #debug_statement
        let contract_id_obj = host.register_test_contract_wasm(wasm.as_slice());
        #args
        let args = host.add_host_object(args)?;
        let res = host.call(contract_id_obj, Symbol::try_from_small_str(#export_name)?, args,);
        #checks
        Ok(())
    }
  )">(
      out, "test"_h = ident(name), "builder"_h = builder(test_case.function),
      "debug_statement"_h =
          [&](RustWriter& statement) {
            if (debug == DebugStatement::present) emit<R"(host.enable_debug()?;)">(statement);
          },
      "args"_h = args, "export_name"_h = string_literal(export_name),
      "checks"_h = [&](RustWriter& checks) { write_checks(checks, test_case.check); });
}

void positions_shape(RustWriter& out, Fragment a1, Fragment a2, Fragment a3) {
  emit<R"(
    let args = HostVec::from_vec(vec![
        U32Val::from(#a1).to_val(),
        U32Val::from(#a2).to_val(),
        U32Val::from(#a3).to_val()
    ])?;
  )">(out, "a1"_h = a1, "a2"_h = a2, "a3"_h = a3);
}

void map_unpack_shape(RustWriter& out, const MapStatement& map, Fragment a1, Fragment a2,
                      Fragment a3) {
  // The map statement comes first because `from_map` takes `vv`; the map object is then the first
  // argument, ahead of the three numbers.
  emit<R"(
    #map_statement
    let m = HostMap::from_map(vv, &host).unwrap();
    let args = HostVec::from_vec(vec![
        host.add_host_object(m).unwrap().to_val(),
        U32Val::from(#a1).to_val(),
        U32Val::from(#a2).to_val(),
        U32Val::from(#a3).to_val()
    ])?;
  )">(
      out, "map_statement"_h = [&](RustWriter& statement) { write_map_statement(statement, map); },
      "a1"_h = a1, "a2"_h = a2, "a3"_h = a3);
}

}  // namespace hostgen::synth_linear_memory_tests
