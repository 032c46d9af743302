// Export names and module sizes, as the enumeration macro checks them, but
// every violation at once.
#include "call_macro_with_all_host_functions.h"
#include "lint/rules.h"

namespace hostgen::cli::lint {

void check_export_names(const Input& in, Diagnostics& out) {
  namespace enumeration = call_macro_with_all_host_functions;
  for (const enumeration::ExportNameViolation& v :
       enumeration::check_export_names(in.root, in.file, enumeration::StopAt::Never)) {
    // An over-full module is reported at its first function past the limit,
    // a misnamed or reused export at the export's value.
    const bool over_full = v.message.rfind("too many functions", 0) == 0;
    out.push_back(diagnostic_at(in, Level::Error, over_full ? "module-size" : "export-name",
                                v.message, over_full ? v.function->at : v.function->export_at));
  }
}

}  // namespace hostgen::cli::lint
