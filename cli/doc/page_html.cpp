/*
 * Builds the HTML reference page as one string, from the head through the module index and the
 * value types to an article for each function. The style and script constants are written inline
 * and also hashed into the page's content security policy, so both uses must see the same bytes.
 * Names, types and docs from the description pass through the HTML escapers, while anchors rely on
 * their own encoding. Links and targets meet because both call the same anchor functions.
 */
#include <string_view>

#include "html_escape.h"
#include "page.h"
#include "reference.h"
#include "sha256.h"
#include "text_escape.h"
#include "wording.h"

namespace hostgen::cli::doc {
namespace {

// Hashed and written out byte for byte, including the newline after the opening parenthesis. The
// policy admits this block by its hash alone, so a `style` attribute added elsewhere in the page
// would not take effect.
constexpr std::string_view kStyle = R"css(
:root { color-scheme: light dark; --muted: #666; --line: #ccc; --accent: #0b5cad; }
body { font: 15px/1.45 system-ui, sans-serif; margin: 0 auto; max-width: 70em; padding: 0 1.5em 3em; }
header { position: sticky; top: 0; background: Canvas; padding: .8em 0 .6em; border-bottom: 1px solid var(--line); }
h1 { font-size: 1.5em; margin: 0 0 .2em; }
h2 { font-size: 1.25em; margin: 1.6em 0 .4em; }
h3 { font-size: 1em; margin: 0 0 .3em; }
code, pre, .pair { font-family: ui-monospace, monospace; }
#search { width: 100%; box-sizing: border-box; font-size: 1.05em; padding: .4em .6em; margin-top: .4em; }
#shown, .counts, .proto { color: var(--muted); margin: .2em 0; }
#index ul { columns: 3 14em; padding-left: 1.2em; }
ul.types { columns: 4 12em; padding-left: 1.2em; }
.uses { color: var(--muted); }
article.fn { border-top: 1px solid var(--line); padding: .7em 0; }
article.fn:target { background: color-mix(in srgb, var(--accent) 12%, Canvas); }
.pair { color: var(--accent); text-decoration: none; margin-right: .5em; }
pre.sig { margin: .2em 0; white-space: pre-wrap; }
.docs { white-space: pre-wrap; margin: .3em 0 0; }
.hidden-char { border: 1px solid currentColor; border-radius: 3px; font-size: .75em; padding: 0 .2em; }
[hidden] { display: none !important; }
)css";

// Splits the search text at white space and shows an article when its lowercased `data-search`
// contains each term, so `map u32` needs both, in any order. An empty search matches everything. A
// module without a visible article is hidden, but only while there is a search term, so empty
// modules appear in the unfiltered page. The final apply() fills in the count on load.
constexpr std::string_view kScript = R"js(
(function () {
  "use strict";
  var input = document.getElementById("search");
  var shown = document.getElementById("shown");
  var fns = Array.prototype.slice.call(document.querySelectorAll("article.fn"));
  var keys = fns.map(function (f) { return f.getAttribute("data-search").toLowerCase(); });
  var modules = Array.prototype.slice.call(document.querySelectorAll("section.module"));
  function apply() {
    var terms = input.value.toLowerCase().split(/\s+/).filter(Boolean);
    var count = 0;
    fns.forEach(function (f, i) {
      var hit = terms.every(function (t) { return keys[i].indexOf(t) >= 0; });
      f.hidden = !hit;
      if (hit) count++;
    });
    modules.forEach(function (m) {
      m.hidden = terms.length > 0 && !m.querySelector("article.fn:not([hidden])");
    });
    shown.textContent = count + " of " + fns.length + " functions shown";
  }
  input.addEventListener("input", apply);
  apply();
})();
)js";

// A description text in its own bidirectional isolate.
void isolated(std::string& out, std::string_view s, std::string_view cls = {}) {
  out += "<bdi";
  // `cls` is written without escaping, so pass fixed class names and not text from the
  // description.
  if (!cls.empty()) out.append(" class=\"").append(cls).append("\"");
  out += ">";
  append_html_text(out, s);
  out += "</bdi>";
}

// Writes the same form as signature(), but isolates each name and type on its own, so that
// right-to-left text in one cannot reorder the punctuation around it.
void signature_html(std::string& out, const Function& f) {
  out += "<pre class=\"sig\">fn ";
  isolated(out, f.name);
  out += "(";
  for (std::size_t k = 0; k < f.args.size(); ++k) {
    if (k > 0) out += ", ";
    isolated(out, f.args[k].name);
    out += ": ";
    isolated(out, f.args[k].type, "type");
  }
  out += ") -&gt; ";
  isolated(out, f.return_, "type");
  out += "</pre>\n";
}

void function_html(std::string& out, const Module& m, const Function& f) {
  // Goes into `id` and `href` without HTML escaping, which holds because function_anchor() yields
  // just letters, digits and `_`, `-`, `~`, `.`.
  const std::string anchor = function_anchor(m, f);
  std::string pair = m.export_ + "." + f.export_;
  // For export pair `l.1`, name `put`, return type `Void` and one argument of type `Val`, the key
  // is `l.1 put Void Val`. Argument names are not searchable.
  std::string search = pair + " " + f.name + " " + f.return_;
  for (const Arg& a : f.args) search += " " + a.type;
  out += "<article class=\"fn\" id=\"" + anchor + "\" data-search=\"";
  append_html_attribute(out, search);
  out += "\">\n<h3><a class=\"pair\" href=\"#" + anchor + "\">";
  isolated(out, pair);
  out += "</a>";
  isolated(out, f.name, "name");
  out += "</h3>\n";
  signature_html(out, f);
  out += "<p class=\"proto\">Available on " + protocol_range(f) + "</p>\n";
  // Absent and empty docs are treated alike: no paragraph is written.
  if (f.docs && !f.docs->empty()) {
    out += "<p class=\"docs\"><bdi>";
    append_html_text(out, *f.docs, true);
    out += "</bdi></p>\n";
  }
  out += "</article>\n";
}

}  // namespace

std::string render_html(const Root& root, const std::string& file) {
  const std::vector<TypeUse> types = type_usage(root);
  std::string out;
  // A starting guess to save reallocations, not a limit: 10 modules reserve 6656 bytes, and the
  // string grows past that as needed.
  out.reserve(4096 + root.modules.size() * 256);
  out += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
  // `default-src 'none'` blocks whatever is not listed, so a new image, font or external script
  // would need its own entry here.
  out +=
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src "
      "'sha256-" +
      sha256_base64(kStyle) + "'; script-src 'sha256-" + sha256_base64(kScript) +
      "'; base-uri 'none'; form-action 'none'\">\n";
  out +=
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>Host "
      "interface ";
  // A title cannot hold markup: hidden characters in their \u{...} form.
  append_html_attribute(out, shown(file));
  // The constant must follow the tag directly, because even one added space would change the hash
  // and the browser would drop the style. The script at the end has the same rule.
  out += "</title>\n<style>";
  out += kStyle;
  out += "</style>\n</head>\n<body>\n<header>\n<h1>Host interface <code>";
  append_html_text(out, file);
  out += "</code></h1>\n<p class=\"counts\">" + counts(count(root)) + "</p>\n";
  out +=
      "<input type=\"search\" id=\"search\" placeholder=\"Filter by name, export or type\" "
      "aria-label=\"Filter functions by name, export or type\" autocomplete=\"off\">\n";
  out += "<p id=\"shown\"></p>\n</header>\n";

  out += "<nav id=\"index\">\n<h2>Modules</h2>\n<ul>\n";
  for (const Module& m : root.modules) {
    // The target is the module's section further down, whose `id` comes from the same call.
    out += "<li><a href=\"#" + module_anchor(m) + "\">";
    isolated(out, m.name);
    out += "</a> <code>";
    isolated(out, m.export_);
    out += "</code> (" + std::to_string(m.functions.size()) + ")</li>\n";
  }
  out += "</ul>\n</nav>\n";

  out += "<section id=\"types\">\n<h2>Value types</h2>\n<ul class=\"types\">\n";
  for (const TypeUse& t : types) {
    out += "<li><code>";
    isolated(out, t.type);
    out += "</code> <span class=\"uses\">" + counted(t.functions, "function") + "</span></li>\n";
  }
  out += "</ul>\n</section>\n<main>\n";

  for (const Module& m : root.modules) {
    out += "<section class=\"module\" id=\"" + module_anchor(m) + "\">\n<h2>Module ";
    isolated(out, m.name);
    out += " <code>";
    isolated(out, m.export_);
    out += "</code></h2>\n";
    for (const Function& f : m.functions) function_html(out, m, f);
    out += "</section>\n";
  }
  // Placed after the articles because the script collects them as soon as it runs.
  out += "</main>\n<script>";
  out += kScript;
  out += "</script>\n</body>\n</html>\n";
  return out;
}

}  // namespace hostgen::cli::doc
