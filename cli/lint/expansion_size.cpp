// Estimated expansion sizes, and the warning for very large ones.
#include "lint/expansion_size.h"

#include <cmath>
#include <map>
#include <set>
#include <string_view>

#include "hostgen.h"
#include "lint/rules.h"

namespace hostgen::cli::lint {
namespace {

// Bytes of printed output per element, fitted to printed expansions of
// generated descriptions (the text lengths that an element prints are added
// on top); tests/expansion_size_test.cpp compares with real expansions.
namespace enumeration {
constexpr double kFixed = 141, kModule = 141, kFunction = 80, kDocs = 1, kArg = 4;
}
namespace expression {
constexpr double kFixed = 23714, kFunction = 183, kArg = 74, kType = 37;
}
namespace dispatch {
constexpr double kFixed = 10335, kBuilder = 602, kTest = 477, kBlock = 282;
// An argument passed as `Type::test_val(), ` or `Type::test_object(&host).to_val(), `.
constexpr double kValueArgument = 14, kObjectArgument = 32;
}  // namespace dispatch
namespace linear_memory {
constexpr double kFixed = 37023, kBuilder = 3170;
}

double size(std::string_view s) {
  return static_cast<double>(s.size());
}

void attribute(ExpansionEstimate& e, const Function& f, double bytes, std::string reason) {
  e.bytes += bytes;
  if (bytes > e.largest_bytes) {
    e.largest = &f;
    e.largest_bytes = bytes;
    e.largest_reason = std::move(reason);
  }
}

// "4,000 arguments"
std::string count(std::size_t n, std::string_view noun) {
  std::string digits = std::to_string(n);
  for (std::size_t i = digits.size(); i > 3; i -= 3) digits.insert(i - 3, ",");
  return digits + " " + std::string(noun) + (n == 1 ? "" : "s");
}

ExpansionEstimate enumeration_estimate(const Root& root) {
  using namespace enumeration;
  ExpansionEstimate e{MacroId::generate_call_macro_with_all_host_functions};
  e.bytes = kFixed;
  for (const Module& m : root.modules) {
    e.bytes += kModule + size(m.name) + size(m.export_);
    for (const Function& f : m.functions) {
      double bytes = kFunction + size(f.name) + size(f.export_) + size(f.return_);
      if (f.docs && !f.docs->empty()) bytes += kDocs + size(*f.docs);
      for (const Arg& a : f.args) bytes += kArg + size(a.name) + size(a.type);
      attribute(e, f, bytes, count(f.args.size(), "argument"));
    }
  }
  return e;
}

// A variant, an emit arm and a count arm per function; an enum and an
// implementation per type.
ExpansionEstimate expression_estimate(const Root& root) {
  using namespace expression;
  ExpansionEstimate e{MacroId::generate_synth_wasm_expr_type};
  e.bytes = kFixed;
  std::set<std::string_view> types;
  for (const Module& m : root.modules) {
    for (const Function& f : m.functions) {
      types.insert(f.return_);
      double bytes = kFunction + 4 * size(f.name) + 3 * size(f.return_);
      for (const Arg& a : f.args) {
        types.insert(a.type);
        bytes += kArg + 7 * size(a.name) + size(a.type);
      }
      attribute(e, f, bytes, count(f.args.size(), "argument"));
    }
  }
  for (std::string_view t : types) e.bytes += kType + size(t);
  return e;
}

// One builder per function; per type of the hierarchy one wrong-type test
// with a block per wrong type, each passing every argument of the carrier;
// per object argument one invalid-handle test passing every argument: that
// last part grows as the square of a function's object arguments.
ExpansionEstimate dispatch_estimate(const Root& root) {
  using namespace dispatch;
  ExpansionEstimate e{MacroId::generate_synth_dispatch_host_fn_tests};
  e.bytes = kFixed;
  std::map<std::string_view, const Function*> carriers;
  for (const Module& m : root.modules) {
    for (const Function& f : m.functions) {
      double bytes = kBuilder + size(f.name) + size(m.export_) + size(f.export_);
      std::string reason;
      if (plan::has_dispatch_tests(f)) {
        // Every argument of an invalid-handle test: objects are valid
        // objects but the one under test, which is a plain value.
        double arguments = 0;
        std::size_t objects = 0;
        for (const Arg& a : f.args) {
          const bool object = plan::is_object_type(a.type);
          arguments += size(a.type) + (object ? kObjectArgument : kValueArgument);
          objects += object ? 1 : 0;
          carriers.try_emplace(a.type, &f);
        }
        if (plan::skips_invalid_handle_tests(f)) objects = 0;
        const double per_test =
            kTest + 2 * size(f.name) + arguments - (kObjectArgument - kValueArgument);
        bytes += static_cast<double>(objects) * per_test;
        if (objects > 0) {
          reason = count(objects, "invalid-object-handle test") + " of " +
                   count(f.args.size(), "argument") + " each";
          if (objects > 1) reason += ", which grow as the square of its object arguments";
        }
      }
      attribute(e, f, bytes, reason.empty() ? "its module builder" : reason);
    }
  }
  for (const auto& [type, f] : carriers) {
    const std::optional<std::size_t> blocks = plan::wrong_type_count(type);
    if (!blocks) continue;
    double arguments = 0;
    for (const Arg& a : f->args) arguments += size(a.type) + kValueArgument;
    e.bytes += kTest + 2 * size(f->name) + static_cast<double>(*blocks) * (kBlock + arguments);
  }
  return e;
}

ExpansionEstimate linear_memory_estimate(const Root& root) {
  using namespace linear_memory;
  ExpansionEstimate e{MacroId::generate_linear_memory_host_fn_tests};
  e.bytes = kFixed;
  for (const Module& m : root.modules) {
    for (const Function& f : m.functions) {
      if (!plan::has_preloaded_memory_builder(f.name)) continue;
      attribute(e, f, kBuilder + 2 * size(f.name) + size(m.export_) + size(f.export_),
                "its module builder");
    }
  }
  return e;
}

// "646 MB", "1.2 GB": decimal units, two or three significant digits.
std::string megabytes(double bytes) {
  char buf[32];
  if (bytes >= 1e9) {
    std::snprintf(buf, sizeof buf, "%.1f GB", bytes / 1e9);
  } else {
    std::snprintf(buf, sizeof buf, "%.0f MB", bytes / 1e6);
  }
  return buf;
}

// Expansions past this many bytes of text are reported.
constexpr std::size_t kLargeExpansion = 100'000'000;
// Counting stops here: what is larger is "more than" this.
constexpr std::size_t kCountLimit = 1'000'000'000;

}  // namespace

std::array<ExpansionEstimate, 4> estimate_expansions(const Root& root) {
  return {enumeration_estimate(root), expression_estimate(root), dispatch_estimate(root),
          linear_memory_estimate(root)};
}

void check_expansion_sizes(const Input& in, Diagnostics& out) {
  for (const ExpansionEstimate& e : estimate_expansions(in.root)) {
    // The estimate is within a tenth of the text: a description far below
    // the limit is not expanded to learn its size.
    if (e.bytes < kLargeExpansion / 2) continue;
    std::size_t bytes = 0;
    try {
      bytes = expansion_bytes(e.macro, in.root, kCountLimit);
    } catch (const Panic&) {
      continue;  // a name the macro refuses: the identifier rules report it
    }
    if (bytes < kLargeExpansion) continue;
    const SourcePosition none;
    Diagnostic d = diagnostic_at(in, rule("large-expansion"),
                                 std::string(macro_name(e.macro)) + " would expand to " +
                                     (bytes > kCountLimit ? "more than " + megabytes(kCountLimit)
                                                          : "about " + megabytes(bytes)) +
                                     " of Rust source",
                                 e.largest != nullptr ? e.largest->name_at : none);
    if (e.largest != nullptr) {
      const long share = std::lround(100 * e.largest_bytes / e.bytes);
      d.notes.push_back(note("function " + quoted(e.largest->name) + " accounts for about " +
                             std::to_string(share) + "% of it: " + e.largest_reason));
    }
    out.push_back(std::move(d));
  }
}

}  // namespace hostgen::cli::lint
