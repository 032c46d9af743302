// `hostgen check`: loads host-interface descriptions the way the macros do,
// runs the linter's rules (lint/), reports every problem, and prints a
// one-line summary per valid description.
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "args.h"
#include "commands.h"
#include "doc/reference.h"
#include "fix/fix_command.h"
#include "hostgen.h"
#include "lint/lint.h"
#include "lint/rules.h"
#include "output.h"
#include "reporter.h"
#include "sources.h"
#include "text_escape.h"

namespace hostgen::cli {
namespace {

// "PATH: 11 modules, 187 functions, 42 value types", the path with its
// hidden characters escaped; in json format one object:
// {"$message_type":"summary","file":"PATH","modules":11,"functions":187,"value_types":42}
std::string summary(const std::string& path, const Root& root, MessageFormat format) {
  const doc::Counts c = doc::count(root);
  if (format == MessageFormat::Json) {
    std::string out = "{\"$message_type\":\"summary\",\"file\":";
    append_json_string(out, path);
    out += ",\"modules\":" + std::to_string(c.modules) +
           ",\"functions\":" + std::to_string(c.functions) +
           ",\"value_types\":" + std::to_string(c.value_types) + "}\n";
    return out;
  }
  return shown(path) + ": " + doc::counts(c) + "\n";
}

// The rule table, one line a rule:
//   export-name  error    a function whose export is not the one ...
// in json format one object a line:
//   {"$message_type":"rule","code":"export-name","level":"error","summary":"..."}
std::string rule_list(MessageFormat format) {
  std::size_t widest = 0;
  for (const lint::Rule& r : lint::kRules) widest = std::max(widest, r.code.size());
  std::string out;
  for (const lint::Rule& r : lint::kRules) {
    if (format == MessageFormat::Json) {
      out += "{\"$message_type\":\"rule\",\"code\":";
      append_json_string(out, r.code);
      out += ",\"level\":";
      append_json_string(out, level_name(r.level));
      out += ",\"summary\":";
      append_json_string(out, r.summary);
      out += "}\n";
    } else {
      const std::string_view level = level_name(r.level);
      out.append(r.code).append(widest + 2 - r.code.size(), ' ');
      out.append(level).append(9 - level.size(), ' ');
      out.append(r.summary).append("\n");
    }
  }
  return out;
}

}  // namespace

bool report_check(const std::string& path, const lint::CheckResult& result, Reporter& reporter) {
  bool errors = false;
  const Sources sources(path, result.lines);
  for (const Diagnostic& d : result.diagnostics) {
    errors = errors || d.level == Level::Error;
    reporter.report(d, sources);
  }
  return !errors;
}

std::optional<Root> load_checked(const std::string& path, Reporter& reporter, lint::Rules rules,
                                 LineIndex* lines) {
  lint::CheckResult result = lint::check_description(path, rules);
  const bool valid = report_check(path, result, reporter);
  if (lines != nullptr) *lines = std::move(result.lines);
  if (!valid) return std::nullopt;
  return std::move(result.root);
}

int run_check(const Arguments& parsed, Reporter& reporter) {
  if (parsed.has_flag("--list-rules")) {
    if (int err = write_all(1, rule_list(parsed.format))) {
      reporter.error("io", "writing the rules: " + os_error_text(err));
      return 2;
    }
    return 0;
  }
  if (parsed.positional.empty()) throw UsageError{"no description named"};
  if (parsed.has_flag("--dry-run") && !parsed.has_flag("--fix")) {
    throw UsageError{"--dry-run is only for --fix"};
  }
  set_manifest_dir(parsed);
  if (parsed.has_flag("--fix")) return fix::run_fix(parsed, reporter);
  Output out(1);
  for (const std::string& path : parsed.positional) {
    // A description without errors gets its summary line.
    if (std::optional<Root> root = load_checked(path, reporter, lint::Rules::All)) {
      out.write(summary(path, *root, reporter.format()));
    }
    out.flush();
  }
  if (reporter.errors() != 0) return 1;
  if (reporter.warnings() != 0 && parsed.has_flag("--deny-warnings")) return 1;
  return 0;
}

}  // namespace hostgen::cli
