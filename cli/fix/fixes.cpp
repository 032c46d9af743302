/*
 * Turns the suggestions attached to check's diagnostics into edits and applies them in rounds.
 * Each round checks the current text, collects its fixes, applies them together and puts the
 * result in place of the text, so a fix's offsets hold only for the text of its own round. The
 * rounds end when no fix is found, when the text stays the same, or at the round limit.
 */
#include "fix/fixes.h"

#include <algorithm>
#include <map>

#include "hostgen.h"
#include "sources.h"

namespace hostgen::cli::fix {

std::vector<Fix> find_fixes(std::string_view text, const lint::CheckResult& checked) {
  // The module of each function's export value, for grouping renumberings.
  std::map<std::size_t, std::size_t> module_of_export;
  // A text that did not load has no root; the map then stays empty and export fixes keep `kNone`
  // as their module.
  if (checked.root) {
    for (std::size_t m = 0; m < checked.root->modules.size(); ++m) {
      for (const Function& f : checked.root->modules[m].functions) {
        if (f.export_at.known()) module_of_export.emplace(f.export_at.offset, m);
      }
    }
  }
  std::vector<Fix> out;
  for (const Diagnostic& d : checked.diagnostics) {
    if (!d.primary) continue;
    for (const Note& n : d.notes) {
      if (!n.suggestion || !n.at ||
          n.suggestion->applicability != Applicability::MachineApplicable) {
        continue;
      }
      const Span& at = *n.at;
      // This also keeps `substr` below from throwing on a start past the end of the text.
      if (at.begin > at.end || at.end > text.size()) continue;
      const std::string old(text.substr(at.begin, at.end - at.begin));
      const std::string& now = n.suggestion->replacement;
      std::string title = d.code == "export-name"      ? "renumber export " + old + " to " + now
                          : d.code == "unknown-member" ? "rename member " + old + " to " + now
                          : d.code == "unknown-type"   ? "change type " + old + " to " + now
                                                       : "replace " + old + " by " + now;
      Fix f{d.code, d.primary->at.begin, Edit{at.begin, at.end, now}, std::move(title)};
      if (d.code == "export-name") {
        if (auto it = module_of_export.find(at.begin); it != module_of_export.end()) {
          f.module = it->second;
        }
      }
      out.push_back(std::move(f));
    }
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const Fix& a, const Fix& b) { return a.edit.begin < b.edit.begin; });
  return out;
}

std::vector<AppliedFix> fix_all(const std::string& file, std::string& text) {
  // Each round fixes what the text of the round before shows; none needs
  // more than a few.
  constexpr int kMaxRounds = 8;
  std::vector<AppliedFix> applied;
  for (int round = 0; round < kMaxRounds; ++round) {
    const lint::CheckResult checked = lint::check_text(file, text);
    std::vector<Fix> fixes = find_fixes(text, checked);
    if (fixes.empty()) break;
    std::vector<Edit> edits;
    for (const Fix& f : fixes) edits.push_back(f.edit);
    std::vector<std::size_t> dropped;
    std::string next = apply_edits(text, edits, &dropped);
    // Fixes that leave the text as it is would be found again in each further round.
    if (next == text) break;
    std::vector<bool> kept(fixes.size(), true);
    // `edits` was filled in the order of `fixes`, so the dropped indices fit both. A dropped fix
    // is not recorded; the next round finds it again if it still applies.
    for (std::size_t i : dropped) kept[i] = false;
    for (std::size_t i = 0; i < fixes.size(); ++i) {
      if (!kept[i]) continue;
      // Located before the fix is moved from, and with the line table of this round's text, which
      // its offsets refer to.
      const Location l = locate(checked.lines, fixes[i].edit.begin);
      applied.push_back(AppliedFix{std::move(fixes[i]), l.line, l.column});
    }
    text = std::move(next);
  }
  std::stable_sort(applied.begin(), applied.end(), [](const AppliedFix& a, const AppliedFix& b) {
    return a.line != b.line ? a.line < b.line : a.column < b.column;
  });
  return applied;
}

}  // namespace hostgen::cli::fix
