#include "synth_linear_memory_tests/test_case.h"

#include <string>
#include <utility>

#include "error.h"
#include "host_test.h"
#include "tokens/lexer.h"
#include "tokens/template.h"

namespace hostgen::synth_linear_memory_tests {

TestCase make_case(std::string_view test_name_format, std::string_view function, TokenStream args,
                   TokenStream checks) {
  std::string test_name(test_name_format);
  const auto at = test_name.find("{}");
  if (at == std::string::npos) {
    throw Panic("test-name format without \"{}\": " + test_name);
  }
  test_name.replace(at, 2, function);
  return TestCase{builder_ident(function), Ident::make(test_name), std::move(args),
                  std::move(checks)};
}

void emit_test_function(TokenStream& out, TestCase test_case, std::string_view export_name,
                        DebugStatement debug) {
  TokenStream debug_statement;
  if (debug == DebugStatement::present) {
    emit<R"(host.enable_debug()?;)">(debug_statement);
  }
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
  )">(out, "test"_h = std::move(test_case.test), "builder"_h = std::move(test_case.builder),
      "debug_statement"_h = std::move(debug_statement), "args"_h = std::move(test_case.args),
      "export_name"_h = Literal::string(export_name), "checks"_h = std::move(test_case.checks));
}

TokenStream fragment(std::string_view text) {
  Result<TokenStream, LexError> lexed = lex(text);
  if (!lexed) {
    throw Panic("case fragment `" + std::string(text) +
                "` is not Rust tokens: " + lexed.error().message);
  }
  return std::move(lexed).value();
}

TokenStream check_statements(Check check) {
  switch (check) {
    case Check::ok:
      return quote<R"(assert!(res.is_ok());)">();
    case Check::index:
      return quote<R"(
        assert_eq!(res?.get_payload(), U32Val::from(16).to_val().get_payload());
      )">();
    case Check::invalid_input:
      return invalid_input_assertion();
    case Check::bounds:
      return quote<R"(
        assert!(HostError::result_matches_err(res, (ScErrorType::WasmVm, ScErrorCode::IndexBounds)));
      )">();
    case Check::object_bounds:
      return quote<R"(
        assert!(HostError::result_matches_err(res, (ScErrorType::Object, ScErrorCode::IndexBounds)));
      )">();
  }
  throw Panic("unknown check");
}

TokenStream positions_shape(std::string_view a1, std::string_view a2, std::string_view a3) {
  return quote<R"(
    let args = HostVec::from_vec(vec![
        U32Val::from(#a1).to_val(),
        U32Val::from(#a2).to_val(),
        U32Val::from(#a3).to_val()
    ])?;
  )">("a1"_h = fragment(a1), "a2"_h = fragment(a2), "a3"_h = fragment(a3));
}

TokenStream map_unpack_shape(TokenStream map_statement, std::string_view a1, std::string_view a2,
                             std::string_view a3) {
  return quote<R"(
    #map_statement
    let m = HostMap::from_map(vv, &host).unwrap();
    let args = HostVec::from_vec(vec![
        host.add_host_object(m).unwrap().to_val(),
        U32Val::from(#a1).to_val(),
        U32Val::from(#a2).to_val(),
        U32Val::from(#a3).to_val()
    ])?;
  )">("map_statement"_h = std::move(map_statement), "a1"_h = fragment(a1), "a2"_h = fragment(a2),
      "a3"_h = fragment(a3));
}

TokenStream full_map_statement() {
  return quote<R"(
    let vv: Vec<(Val, Val)> = ('1'..='6')
        .chain('a'..='z')
        .map(|c| SymbolSmall::try_from_str(c.to_string().repeat(8).as_str()).unwrap().to_val())
        .zip((100..132u32).into_iter().map(|u| U32Val::from(u).to_val()))
        .collect();
  )">();
}

TokenStream one_entry_map_statement(std::string_view r) {
  return quote<R"(
    let vv: Vec<(Val, Val)> = vec![(
        SymbolSmall::try_from_str('k'.to_string().repeat(#r).as_str()).unwrap().to_val(),
        U32Val::from(999).to_val(),
    )];
  )">("r"_h = fragment(r));
}

}  // namespace hostgen::synth_linear_memory_tests
