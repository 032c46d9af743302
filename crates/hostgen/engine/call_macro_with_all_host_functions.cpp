/*
 * Checks the export names of a description and writes the Rust macro that lists its functions.
 * `generate` runs the check first and emits only when it finds nothing, so a rejected description
 * leaves the output untouched. The check walks the modules in order, compares each function with
 * the name its position demands, and keeps a table of full export names to find repeats. Emission
 * nests the same way, from root to module to function, with one identifier cache shared by all of
 * them. Table keys, owners and violations point into the Root, which must stay alive and unchanged
 * while they are used.
 */
#include "call_macro_with_all_host_functions.h"

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "generators.h"
#include "tokens/template.h"
#include "tokens/token_cache.h"

namespace hostgen::call_macro_with_all_host_functions {

namespace {

constexpr std::size_t kAlphabetSize = kExportAlphabet.size();

// The expected name as a view into a two-character buffer, so that checking
// a function allocates nothing.
class ExpectedName {
 public:
  // Names of one character come first, then pairs counted in base 63. Position 200 leaves a rest
  // of 137, which is 2 * 63 + 11, so the name is "1a". From position 4032 on, the first index
  // would run past the alphabet, so callers must stay below kMaxFunctionsPerModule.
  explicit ExpectedName(std::size_t position) {
    if (position < kAlphabetSize) {
      chars_[0] = kExportAlphabet[position];
      size_ = 1;
    } else {
      std::size_t rest = position - kAlphabetSize;
      chars_[0] = kExportAlphabet[rest / kAlphabetSize];
      chars_[1] = kExportAlphabet[rest % kAlphabetSize];
      size_ = 2;
    }
  }
  // The view points into this object, so it must not outlive it.
  std::string_view view() const { return {chars_, size_}; }

 private:
  char chars_[2] = {};
  std::size_t size_ = 0;
};

std::string quoted(std::string_view text) {
  std::string s;
  s.reserve(text.size() + 2);
  s += '\'';
  s += text;
  s += '\'';
  return s;
}

std::string too_many_message(const Module& module, std::string_view file_text) {
  return "too many functions in module " + quoted(module.name) + " in " + quoted(file_text) +
         ": have " + std::to_string(module.functions.size()) + ", limit is " +
         std::to_string(kMaxFunctionsPerModule);
}

std::string unexpected_message(std::string_view file_text, const std::string& path_name,
                               const Function& function, std::string_view expected) {
  return "unexpected host function export-name in " + quoted(file_text) + ": " + path_name +
         " uses " + quoted(function.export_) + " but expected " + quoted(expected);
}

std::string duplicate_message(std::string_view file_text, const std::string& full_export,
                              const std::string& path_name, const std::string& earlier) {
  return "duplicate host function export-name in " + quoted(file_text) + ": " +
         quoted(full_export) + " used by both " + quoted(path_name) + " and " + quoted(earlier);
}

std::string dotted(std::string_view a, std::string_view b) {
  std::string s;
  s.reserve(a.size() + 1 + b.size());
  s += a;
  s += '.';
  s += b;
  return s;
}

// A full export name, kept as its two parts.
struct ExportKey {
  std::string_view module_export;
  std::string_view function_export;
  friend bool operator==(const ExportKey&, const ExportKey&) = default;
};

// The parts are hashed separately, which spares joining them into a string. The shifts make their
// order count, so that swapped parts do not simply cancel into the same hash; equality still
// decides what is a duplicate.
struct ExportKeyHash {
  std::size_t operator()(const ExportKey& k) const {
    std::size_t h = std::hash<std::string_view>{}(k.module_export);
    return h ^ (std::hash<std::string_view>{}(k.function_export) + 0x9e3779b97f4a7c15u + (h << 6) +
                (h >> 2));
  }
};

struct Owner {
  const Module* module;
  const Function* function;
};

// Values are made in the order the text uses them, so that the first text
// that is not an identifier is the one that panics.

void emit_function_item(RustWriter& out, IdentCache& idents, const Function& function) {
  // Absent and empty docs are treated alike: no doc attribute is written.
  if (function.docs && !function.docs->empty()) {
    emit<R"(#[doc = #docs])">(out, "docs"_h = string_literal(*function.docs));
  }
  // `#arg` and `#type` repeat together, giving one "name: type" pair per argument. The lambdas
  // spell out a reference as return type because a deduced one would copy the cached identifier.
  emit<R"(
    { #export, #min_protocol, #max_protocol, fn #name(#(#arg: #type),*) -> #return_type }
  )">(out, "export"_h = string_literal(function.export_),
      "min_protocol"_h = u32_literal(function.min_supported_protocol),
      "max_protocol"_h = u32_literal(function.max_supported_protocol),
      "name"_h = ident(function.name),
      "arg"_h =
          each(function.args, [&](const Arg& a) -> const Ident& { return idents.get(a.name); }),
      "type"_h =
          each(function.args, [&](const Arg& a) -> const Ident& { return idents.get(a.type); }),
      "return_type"_h = ident(function.return_));
}

void emit_module_item(RustWriter& out, IdentCache& idents, const Module& module) {
  // The functions are written straight into the braces by the nested writer, one group after
  // another with no separator, since each brings its own braces or doc attribute.
  emit<R"(mod #name #export { #functions })">(
      out, "name"_h = ident(module.name), "export"_h = string_literal(module.export_),
      "functions"_h = [&](RustWriter& functions) {
        for (const Function& function : module.functions) {
          emit_function_item(functions, idents, function);
        }
      });
}

}  // namespace

void emit_enumeration_macro(RustWriter& out, const Root& root) {
  IdentCache idents;  // argument names and types recur across functions
  // The caller passes the name of its own macro, which is then invoked with the whole module list
  // as its input. The macro itself is defined under the underscored name, and the `pub use` gives
  // it the public one.
  emit<R"(
    #[doc(hidden)]
    #[macro_export]
    macro_rules! _call_macro_with_all_host_functions {
      {$macro_to_call_back:ident} => {
        $macro_to_call_back! { #modules }
      };
    }
    pub use _call_macro_with_all_host_functions as call_macro_with_all_host_functions;
  )">(
      out, "modules"_h = [&](RustWriter& modules) {
        for (const Module& module : root.modules) emit_module_item(modules, idents, module);
      });
}

std::string expected_export_name(std::size_t position) {
  // Copied into a string because the temporary holding the characters ends with this statement.
  return std::string(ExpectedName(position).view());
}

std::vector<ExportNameViolation> check_export_names(const Root& root, std::string_view file_text,
                                                    StopAt stop) {
  std::vector<ExportNameViolation> violations;
  using Rule = ExportNameViolation::Rule;
  // Records the violation and tells the caller whether to return at once, so both stopping modes
  // share the same checks.
  auto report = [&](Rule rule, std::string message, const Function& function) {
    violations.push_back({rule, std::move(message), &function});
    return stop == StopAt::FirstViolation;
  };

  std::size_t total = 0;
  for (const Module& module : root.modules) total += module.functions.size();
  // (module export, function export) -> the module and function that use it.
  // Keys view into the Root; texts are only built for a message.
  std::unordered_map<ExportKey, Owner, ExportKeyHash> used;
  // Each function adds at most one entry, so this room is enough and the table never rehashes
  // during the walk.
  used.reserve(total);

  for (const Module& module : root.modules) {
    if (module.functions.size() > kMaxFunctionsPerModule) {
      // The index is valid because the size is above the limit; it names the first function that
      // has no place in the sequence.
      if (report(Rule::ModuleSize, too_many_message(module, file_text),
                 module.functions[kMaxFunctionsPerModule]))
        return violations;
      // Going on to the functions would ask for names at positions beyond the last two-character
      // one.
      continue;
    }
    for (std::size_t i = 0; i < module.functions.size(); ++i) {
      const Function& function = module.functions[i];
      ExpectedName expected(i);
      if (function.export_ != expected.view()) {
        if (report(Rule::PositionalName,
                   unexpected_message(file_text, dotted(module.name, function.name), function,
                                      expected.view()),
                   function))
          return violations;
        // Skipping the table keeps a wrong name from causing a second, misleading duplicate report
        // against a function that is correctly named.
        continue;
      }
      // Names within one module differ by position, so a clash here means that two modules have
      // the same export. If both export "l", their first functions both claim "l._".
      auto [it, inserted] =
          used.try_emplace(ExportKey{module.export_, function.export_}, Owner{&module, &function});
      if (!inserted) {
        // A failed insertion keeps the first owner, so a third use is also reported against the
        // first, not the second.
        const Owner& earlier = it->second;
        if (report(Rule::UniqueName,
                   duplicate_message(file_text, dotted(module.export_, function.export_),
                                     dotted(module.name, function.name),
                                     dotted(earlier.module->name, earlier.function->name)),
                   function))
          return violations;
      }
    }
  }
  return violations;
}

Result<void> generate(const GeneratorInput& input, ItemSink& out) {
  std::vector<ExportNameViolation> violations =
      check_export_names(input.root, input.literal.value, StopAt::FirstViolation);
  if (!violations.empty()) {
    // The message is moved out of the local list, and the error is placed at the literal that
    // named the file.
    return GeneratorError{std::move(violations.front().message), input.literal.span};
  }
  emit_enumeration_macro(out.text(), input.root);
  // Reached only after the macro's text has been written in full; a Panic from an invalid
  // identifier leaves before this call.
  out.end_items();
  return {};
}

}  // namespace hostgen::call_macro_with_all_host_functions
