/*
 * Supplies what the HTML and Markdown pages share: type usage, totals, anchors, signatures and
 * protocol ranges. Each function works from the description passed in and keeps no state between
 * calls. Signatures come back unescaped, so escaping is left to the page.
 */
#include "reference.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "wording.h"

namespace hostgen::cli::doc {
namespace {

// Letters, digits, `_` and `-` stay; other bytes become `~` and two hex digits, so `.` turns into
// `~2E`. `~` itself is encoded too, which keeps different names from giving the same result.
void append_encoded(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
        c == '-') {
      out.push_back(ch);
    } else {
      out.push_back('~');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
}

}  // namespace

std::vector<TypeUse> type_usage(const Root& root) {
  std::unordered_map<std::string_view, std::size_t> index;  // type -> position in `uses`
  std::vector<TypeUse> uses;
  // Ordinals start at 1, so the initial 0 means not counted yet.
  std::vector<std::size_t> last_counted;  // per type: 1 + ordinal of the last function counted
  std::size_t ordinal = 0;
  const auto count = [&](std::string_view type) {
    auto [it, fresh] = index.try_emplace(type, uses.size());
    if (fresh) {
      uses.push_back({type, 0});
      last_counted.push_back(0);
    }
    // A function counts once per type however often it uses it: `f(a: U32, b: U32) -> U32` adds 1
    // to `U32`.
    if (last_counted[it->second] != ordinal) {
      last_counted[it->second] = ordinal;
      ++uses[it->second].functions;
    }
  };
  for (const Module& m : root.modules) {
    for (const Function& f : m.functions) {
      ++ordinal;
      for (const Arg& a : f.args) count(a.type);
      count(f.return_);
    }
  }
  std::sort(uses.begin(), uses.end(), [](const TypeUse& a, const TypeUse& b) {
    // Most used first; ties go by name, so the order does not depend on where a type first
    // appears.
    return a.functions != b.functions ? a.functions > b.functions : a.type < b.type;
  });
  return uses;
}

std::string module_anchor(const Module& module) {
  std::string s = "module-";
  append_encoded(s, module.export_);
  return s;
}

// The dot can only be the separator, as dots inside the export names are encoded: `a.b` with `c`
// gives `a~2Eb.c`, and `a` with `b.c` gives `a.b~2Ec`. It also keeps these apart from module
// anchors, which contain no dot.
std::string function_anchor(const Module& module, const Function& function) {
  std::string s;
  append_encoded(s, module.export_);
  s += '.';
  append_encoded(s, function.export_);
  return s;
}

std::string signature(const Function& function) {
  std::string s = "fn " + function.name + "(";
  for (std::size_t k = 0; k < function.args.size(); ++k) {
    if (k > 0) s += ", ";
    s += function.args[k].name + ": " + function.args[k].type;
  }
  return s + ") -> " + function.return_;
}

std::string protocol_range(const Function& function) {
  const auto& lo = function.min_supported_protocol;
  const auto& hi = function.max_supported_protocol;
  // Both bounds are tested first, since the single-bound cases below would otherwise hide the
  // other one.
  if (lo && hi) return "protocols " + std::to_string(*lo) + " to " + std::to_string(*hi);
  if (lo) return "protocol " + std::to_string(*lo) + " and later";
  if (hi) return "up to protocol " + std::to_string(*hi);
  return "every protocol";
}

Counts count(const Root& root) {
  Counts c;
  // Holds views into the strings of `root`, which stays unchanged during the call; the set makes
  // repeated types count once.
  std::unordered_set<std::string_view> types;
  for (const Module& m : root.modules) {
    c.functions += m.functions.size();
    for (const Function& f : m.functions) {
      types.insert(f.return_);
      for (const Arg& a : f.args) types.insert(a.type);
    }
  }
  c.modules = root.modules.size();
  c.value_types = types.size();
  return c;
}

std::string counts(const Counts& c) {
  return counted(c.modules, "module") + ", " + counted(c.functions, "function") + ", " +
         counted(c.value_types, "value type");
}

}  // namespace hostgen::cli::doc
