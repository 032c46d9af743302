/*
 * Writes the same reference as Markdown: totals, module index, value types, then a section per
 * module and function. Names and docs are escaped as text, while types, export names and
 * signatures become code spans.
 */
#include "markdown_escape.h"
#include "page.h"
#include "reference.h"
#include "wording.h"

namespace hostgen::cli::doc {

std::string render_markdown(const Root& root, const std::string& file) {
  std::string out =
      "# Host interface " + markdown_code(file) + "\n\n" + counts(count(root)) + ".\n";

  out += "\n## Modules\n\n";
  for (const Module& m : root.modules) {
    // The link works because the module's section below writes an explicit anchor with the same
    // id, not one derived from its heading.
    out += "- [" + markdown_text(m.name) + "](#" + module_anchor(m) + ") " +
           markdown_code(m.export_) + ": " + counted(m.functions.size(), "function") + "\n";
  }

  out += "\n## Value types\n\n";
  for (const TypeUse& t : type_usage(root)) {
    out += "- " + markdown_code(t.type) + ": " + counted(t.functions, "function") + "\n";
  }

  for (const Module& m : root.modules) {
    out += "\n<a id=\"" + module_anchor(m) + "\"></a>\n\n## Module " + markdown_text(m.name) + " " +
           markdown_code(m.export_) + "\n";
    for (const Function& f : m.functions) {
      out += "\n<a id=\"" + function_anchor(m, f) + "\"></a>\n\n### " +
             markdown_code(m.export_ + "." + f.export_) + " " + markdown_text(f.name) + "\n\n";
      // signature() returns unescaped text, so the whole line is wrapped as code here.
      out += markdown_code(signature(f)) + "\n\nAvailable on " + protocol_range(f) + ".\n";
      if (f.docs && !f.docs->empty()) out += "\n" + markdown_text(*f.docs, true) + "\n";
    }
  }
  return out;
}

}  // namespace hostgen::cli::doc
