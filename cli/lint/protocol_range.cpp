// Protocol ranges that no protocol version satisfies.
#include "lint/rules.h"

namespace hostgen::cli::lint {

// Compares the two bounds of each function and reports at the minimum's value. Both bounds must be
// present, since one alone leaves the range open. Equal bounds are accepted: 5 to 5 still admits
// version 5, while 7 to 5 admits none and is reported.
void check_protocol_ranges(const Input& in, Diagnostics& out) {
  for (const Module& m : in.root.modules) {
    for (const Function& f : m.functions) {
      if (!f.min_supported_protocol || !f.max_supported_protocol) continue;
      if (*f.min_supported_protocol <= *f.max_supported_protocol) continue;
      out.push_back(diagnostic_at(in, rule("protocol-range"),
                                  "min_supported_protocol " +
                                      std::to_string(*f.min_supported_protocol) +
                                      " is greater than max_supported_protocol " +
                                      std::to_string(*f.max_supported_protocol) +
                                      ": no protocol version supports " + quoted(f.name),
                                  f.min_at));
    }
  }
}

}  // namespace hostgen::cli::lint
