// The host API's own operations: printing an expansion as it is made, and
// checking a description whole.
#include "hostgen.h"

#include <utility>

#include "call_macro_with_all_host_functions.h"
#include "lexing_sink.h"

namespace hostgen {

Expansion expand(MacroId id, const TokenStream& input) {
  CollectingSink sink;
  // The expansion must run before take_all, since the sink holds no tokens until expand_into has
  // filled it.
  std::vector<std::string> files = expand_into(id, input, sink);
  return {sink.take_all(), std::move(files)};
}

PrintedExpansion expand_printed(MacroId id, const TokenStream& input, const PrintSink& write) {
  PrintedExpansion result;
  PiecewisePrinter printer(write);
  // The sink is handed the result's own error list, so compile errors are gathered there while the
  // text goes to the printer.
  PrintingSink sink(printer, result.compile_errors);
  result.files_read = expand_into(id, input, sink);
  sink.end_items();  // anything a generator left unfinished
  // Comes after end_items, which may still pass tokens to the printer.
  printer.finish();
  return result;
}

std::vector<DescriptionProblem> check_description(const Root& root, std::string_view path) {
  namespace enumeration = call_macro_with_all_host_functions;
  std::vector<DescriptionProblem> problems;
  using Rule = enumeration::ExportNameViolation::Rule;
  // StopAt::Never makes the check go on past the first violation, so one call reports them all.
  for (enumeration::ExportNameViolation& v :
       enumeration::check_export_names(root, path, enumeration::StopAt::Never)) {
    // A module-size problem is placed at the function, an export-name problem at that function's
    // export value.
    const bool size = v.rule == Rule::ModuleSize;
    problems.push_back({size ? "module-size" : "export-name", std::move(v.message), v.function,
                        size ? v.function->at : v.function->export_at});
  }
  return problems;
}

}  // namespace hostgen
