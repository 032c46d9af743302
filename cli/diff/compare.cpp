/*
 * Pairs the modules of two descriptions, then the functions inside each pair, and turns what
 * differs into a flat list of changes. One Comparison walks the new description in order: an
 * unpaired module becomes a single change, while a paired one has its functions aligned into an
 * edit script. Runs of insertions, removals and moves in that script are reported as hunks, and
 * the functions that stayed are compared field by field. Everything is appended to one shared
 * vector in the order found, and only at the end does compare sort it by severity.
 */
#include "compare.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "alignment.h"
#include "wording.h"

namespace hostgen::cli::diff {
namespace {

// Only the byte offset is carried over, since the report works out lines and columns when it is
// rendered.
Place place_of(const Function& f) {
  return {f.at.offset};
}
Place place_of(const Module& m) {
  return {m.at.offset};
}

std::string dotted(std::string_view a, std::string_view b) {
  std::string s;
  s.reserve(a.size() + 1 + b.size());
  s.append(a).append(".").append(b);
  return s;
}

void append(Message& m, const Message& more) {
  m.insert(m.end(), more.begin(), more.end());
}

// Argument names play no part here, only types and their order. The four-iterator std::equal also
// returns false when the counts differ, so neither list is read past its end.
bool same_signature(const Function& a, const Function& b) {
  return a.return_ == b.return_ &&
         std::equal(a.args.begin(), a.args.end(), b.args.begin(), b.args.end(),
                    [](const Arg& x, const Arg& y) { return x.type == y.type; });
}

// Lives for one comparison and keeps no state between modules except the output vector, which it
// refers to and doesn't own.
class Comparison {
 public:
  explicit Comparison(std::vector<Change>& out) : out_(out) {}

  void modules(const Root& old_root, const Root& new_root) {
    const auto& olds = old_root.modules;
    const auto& news = new_root.modules;
    std::vector<std::size_t> old_to_new(olds.size(), kUnmatched),
        new_to_old(news.size(), kUnmatched);
    // The order of these two calls matters: the second sees only what the first left unmatched, so
    // a shared name wins over a shared export. An old module `ledger` with export `l` and a new
    // `book` with export `l` fail the first call and are paired by the second, which later reads
    // as a rename.
    match_by_key(olds, news, old_to_new, new_to_old,
                 [](const Module& m) -> const std::string& { return m.name; });
    match_by_key(olds, news, old_to_new, new_to_old,
                 [](const Module& m) -> const std::string& { return m.export_; });
    // In the order of the new file, each removed module after the new
    // module matched to the old module before it.
    std::size_t next_old = 0;
    // `next_old` only moves forward, so a removed module is reported once even when the modules
    // were reordered. With old [a, b, c] and new [c, a], reaching c passes a and reports b;
    // reaching a then asks for index 0 and does nothing.
    const auto removed_up_to = [&](std::size_t end) {
      for (; next_old < end && next_old < olds.size(); ++next_old) {
        if (old_to_new[next_old] == kUnmatched) removed_module(olds[next_old]);
      }
    };
    for (std::size_t j = 0; j < news.size(); ++j) {
      if (new_to_old[j] == kUnmatched) {
        added_module(news[j]);
        continue;
      }
      removed_up_to(new_to_old[j]);
      matched_module(olds[new_to_old[j]], news[j]);
    }
    // Catches the removed modules that come after the last old module reached through a match.
    removed_up_to(olds.size());
  }

 private:
  void add(Severity severity, std::string code, Message message, Place old_at, Place new_at,
           std::vector<Detail> details = {}) {
    out_.push_back(
        Change{severity, std::move(code), std::move(message), old_at, new_at, std::move(details)});
  }

  void warn_if_unbounded(const Module& m, const Function& f, Place old_at) {
    if (f.min_supported_protocol) return;
    add(Severity::Warning, "new-function-without-min-protocol",
        {name(dotted(m.name, f.name)), words(" ("), name(dotted(m.export_, f.export_)),
         words(") is new and has no "), name("min_supported_protocol"),
         words(": it becomes callable on every protocol")},
        old_at, place_of(f));
  }

  // The old place stays empty because the old file has no such module. The addition itself is
  // compatible, but each of its functions may still earn a warning of its own.
  void added_module(const Module& m) {
    add(Severity::Compatible, "module-added",
        {words("module "), name(m.name), words(" added with export "), name(m.export_),
         words(" and " + counted(m.functions.size(), "function"))},
        {}, place_of(m));
    for (const Function& f : m.functions) warn_if_unbounded(m, f, {});
  }

  // Without functions there was nothing a contract could import, so removing an empty module is
  // compatible.
  void removed_module(const Module& m) {
    const bool breaks = !m.functions.empty();
    add(breaks ? Severity::Breaking : Severity::Compatible, "module-removed",
        {words("module "), name(m.name), words(" (export "), name(m.export_),
         words(breaks ? ") removed with " + counted(m.functions.size(), "function")
                      : ") removed; it had no functions")},
        place_of(m), {});
  }

  // A pair agrees in its name or in its export, depending on which pass matched it, so at most one
  // of the two module-level changes below is reported. The functions are compared in either case.
  void matched_module(const Module& om, const Module& nm) {
    if (om.export_ != nm.export_) {
      const bool breaks = !om.functions.empty();
      Message msg = {words("module "), name(nm.name), words(" changed its export from "),
                     name(om.export_), words(" to "), name(nm.export_)};
      if (breaks) {
        msg.push_back(
            words(", which breaks the imports of " + counted(om.functions.size(), "function")));
      }
      add(breaks ? Severity::Breaking : Severity::Compatible, "module-export-changed",
          std::move(msg), place_of(om), place_of(nm));
    }
    if (om.name != nm.name) {
      add(Severity::Compatible, "module-renamed",
          {words("module "), name(om.name), words(" (export "), name(nm.export_),
           words(") renamed to "), name(nm.name)},
          place_of(om), place_of(nm));
    }
    functions(om, nm);
  }

  // Walks the edit script: every run of non-keep steps (a hunk) with the
  // kept functions after it, up to the next hunk, is one change.
  void functions(const Module& om, const Module& nm) {
    // For old [a, b, c] and new [a, x, b, c] the script is Keep(0,0), Insert(1), Keep(1,2),
    // Keep(2,3). The insertion forms the hunk, and b and c land in `shifted` because their indices
    // differ, so one change accounts for both.
    const std::vector<Step> script = align_functions(om.functions, nm.functions);
    // Shared by all hunks of the module, because the two halves of a move can fall into different
    // hunks.
    std::vector<bool> move_described(om.functions.size(), false);
    std::vector<Step> hunk, shifted;
    bool kept_since_hunk = false;
    for (const Step& s : script) {
      if (s.kind == Step::Kind::Keep) {
        kept_since_hunk = true;
        if (s.old_index != s.new_index) shifted.push_back(s);
        kept_function(om, om.functions[s.old_index], nm, nm.functions[s.new_index]);
        continue;
      }
      // A non-keep step after a kept function starts a new hunk, so the previous one is reported
      // first. If the script opens with keeps, that previous hunk is empty and hunk_change returns
      // at once.
      if (kept_since_hunk) {
        hunk_change(om, nm, hunk, shifted, move_described);
        hunk.clear();
        shifted.clear();
        kept_since_hunk = false;
      }
      hunk.push_back(s);
    }
    // The last hunk has no later step to trigger its report.
    hunk_change(om, nm, hunk, shifted, move_described);
  }

  void hunk_change(const Module& om, const Module& nm, const std::vector<Step>& hunk,
                   const std::vector<Step>& shifted, std::vector<bool>& move_described) {
    if (hunk.empty()) return;
    const auto& olds = om.functions;
    const auto& news = nm.functions;
    // Exports are positional, so an index at or past the old length was never in use. With three
    // old functions, an insertion at 3 is fresh, while one at 2 takes a position that already had
    // a meaning.
    const auto fresh = [&](const Step& s) {
      return s.kind == Step::Kind::Insert && s.new_index >= olds.size();
    };
    // Runs before the early returns below, so an inserted function is checked whether its hunk
    // turns out compatible or breaking.
    for (const Step& s : hunk) {
      if (s.kind == Step::Kind::Insert) {
        warn_if_unbounded(nm, news[s.new_index],
                          s.new_index < olds.size() ? place_of(olds[s.new_index]) : place_of(om));
      }
    }
    if (shifted.empty() && std::all_of(hunk.begin(), hunk.end(), fresh)) {
      for (const Step& s : hunk) {
        const Function& f = news[s.new_index];
        add(Severity::Compatible, "function-appended",
            {name(dotted(nm.name, f.name)),
             words(" appended at position " + std::to_string(s.new_index) + " of module "),
             name(nm.name), words(" with the fresh export "), name(dotted(nm.export_, f.export_))},
            place_of(om), place_of(f));
      }
      return;
    }

    // The steps to name: a move once, where it is met first, unless the
    // hunk holds nothing else that explains its shifts.
    std::vector<const Step*> named;
    // With old [a, b, c] and new [b, c, a], the first hunk holds the MoveOut of a and names the
    // move, with b and c shifted. The second holds only its MoveIn, which is skipped as already
    // described.
    for (const Step& s : hunk) {
      const bool move = s.kind == Step::Kind::MoveIn || s.kind == Step::Kind::MoveOut;
      if (move && move_described[s.old_index]) continue;
      if (move) move_described[s.old_index] = true;
      named.push_back(&s);
    }
    // A hunk of moves already told is dropped if it shifts nothing. Otherwise they are named again
    // so that the shifts have a cause: for old [a, b, c] and new [x, b, a, c], the second hunk has
    // only a's MoveIn, yet c goes from 2 to 3.
    if (named.empty()) {
      if (shifted.empty()) return;
      for (const Step& s : hunk) named.push_back(&s);
    }

    Message msg;
    for (std::size_t k = 0; k < named.size(); ++k) {
      if (k > 0) msg.push_back(words(k + 1 == named.size() ? " and " : ", "));
      const Step& s = *named[k];
      switch (s.kind) {
        case Step::Kind::Insert:
          msg.push_back(name(news[s.new_index].name));
          msg.push_back(words(" inserted at position " + std::to_string(s.new_index)));
          break;
        case Step::Kind::Remove:
          msg.push_back(name(olds[s.old_index].name));
          msg.push_back(words(" removed from position " + std::to_string(s.old_index)));
          break;
        // Both halves of a move carry both indices, so either one gives the same sentence. Keep
        // steps never enter a hunk.
        default:
          msg.push_back(name(olds[s.old_index].name));
          msg.push_back(words(" moved from position " + std::to_string(s.old_index) +
                              " to position " + std::to_string(s.new_index)));
          break;
      }
    }
    msg.push_back(words(" of module "));
    msg.push_back(name(nm.name));
    // The first named step alone decides the code and the places of the whole change, even when
    // the message names several steps.
    const Step& first = *named.front();
    if (!shifted.empty()) {
      msg.push_back(words(std::string(named.size() == 1 ? " shifts" : " shift") +
                          " the exports of " + counted(shifted.size(), "function")));
    } else if (named.size() == 1 && first.kind == Step::Kind::Insert &&
               first.new_index < olds.size()) {
      msg.push_back(words(" and reuses the export "));
      msg.push_back(name(dotted(om.export_, olds[first.new_index].export_)));
    } else if (named.size() == 1 && first.kind == Step::Kind::Remove) {
      msg.push_back(words(": its export "));
      msg.push_back(name(dotted(om.export_, olds[first.old_index].export_)));
      msg.push_back(words(" is gone"));
    }

    std::string code;
    Place old_at, new_at;
    switch (first.kind) {
      case Step::Kind::Insert:
        code = "function-inserted";
        new_at = place_of(news[first.new_index]);
        // Points at the old function that held this position, or at the module if the old list was
        // shorter. The removal case below mirrors this in the new file.
        old_at = first.new_index < olds.size() ? place_of(olds[first.new_index]) : place_of(om);
        break;
      case Step::Kind::Remove:
        code = "function-removed";
        old_at = place_of(olds[first.old_index]);
        new_at = first.old_index < news.size() ? place_of(news[first.old_index]) : place_of(nm);
        break;
      default:
        code = "function-moved";
        old_at = place_of(olds[first.old_index]);
        new_at = place_of(news[first.new_index]);
        break;
    }
    std::vector<Detail> details;
    details.reserve(shifted.size());
    // One detail per shifted function, showing its export before and after, so a caller of any of
    // them can find the new import.
    for (const Step& s : shifted) {
      const Function& of = olds[s.old_index];
      const Function& nf = news[s.new_index];
      Message d = {name(dotted(nm.name, nf.name))};
      if (of.name != nf.name) append(d, {words(" (formerly "), name(of.name), words(")")});
      append(d, {words(": "), name(dotted(om.export_, of.export_)), words(" -> "),
                 name(dotted(nm.export_, nf.export_))});
      details.push_back({std::move(d), place_of(of), place_of(nf)});
    }
    add(Severity::Breaking, std::move(code), std::move(msg), old_at, new_at, std::move(details));
  }

  // A function that both files hold (by name, or renamed in place).
  void kept_function(const Module& om, const Function& of, const Module& nm, const Function& nf) {
    const Place oa = place_of(of), na = place_of(nf);
    const bool signature_kept = same_signature(of, nf);
    // "`m.f` (`x.3`)" and then `rest`; built only for a change found.
    const auto said = [&](Message rest) {
      Message m = {name(dotted(nm.name, nf.name)), words(" ("),
                   name(dotted(nm.export_, nf.export_))};
      if (of.name != nf.name && !signature_kept) {
        append(m, {words(", formerly "), name(of.name)});
      }
      m.push_back(words(")"));
      append(m, rest);
      return m;
    };

    if (of.name != nf.name && signature_kept) {
      add(Severity::Compatible, "function-renamed",
          {name(dotted(om.name, of.name)), words(" ("), name(dotted(nm.export_, nf.export_)),
           words(") renamed to "), name(nf.name), words(", signature unchanged")},
          oa, na);
    }
    if (of.args.size() != nf.args.size()) {
      add(Severity::Breaking, "arg-count-changed",
          said({words(" takes " + counted(nf.args.size(), "argument") + " instead of " +
                      std::to_string(of.args.size()))}),
          oa, na);
    } else {
      // Arguments are paired by position, which is only possible with equal counts. An argument
      // that changed both type and name yields two changes, one breaking and one compatible.
      // Messages count arguments from 1.
      for (std::size_t k = 0; k < of.args.size(); ++k) {
        const Arg& oarg = of.args[k];
        const Arg& narg = nf.args[k];
        if (oarg.type != narg.type) {
          add(Severity::Breaking, "arg-type-changed",
              said({words(" argument " + std::to_string(k + 1) + " "), name(narg.name),
                    words(" changed type from "), name(oarg.type), words(" to "), name(narg.type)}),
              oa, na);
        }
        if (oarg.name != narg.name) {
          add(Severity::Compatible, "arg-renamed",
              said({words(" argument " + std::to_string(k + 1) + " "), name(oarg.name),
                    words(" renamed to "), name(narg.name)}),
              oa, na);
        }
      }
    }
    if (of.return_ != nf.return_) {
      add(Severity::Breaking, "return-type-changed",
          said({words(" returns "), name(nf.return_), words(" instead of "), name(of.return_)}), oa,
          na);
    }
    protocol_range(of, nf, said, oa, na);
    // Missing docs and empty docs compare as equal.
    if (of.docs.value_or("") != nf.docs.value_or("")) {
      add(Severity::Compatible, "docs-changed", said({words(" docs changed")}), oa, na);
    }
  }

  // `said` is a lambda local to kept_function, whose type can't be named, hence the template. It
  // holds references to that call's locals and must not outlive it.
  template <class Said>
  void protocol_range(const Function& of, const Function& nf, const Said& said, Place oa,
                      Place na) {
    const auto num = [](std::uint64_t v) { return std::to_string(v); };
    const std::optional<std::uint32_t> omin = of.min_supported_protocol;
    const std::optional<std::uint32_t> nmin = nf.min_supported_protocol;
    // A missing minimum counts as no lower bound. Going from none to 21 or from 20 to 21 narrows
    // the range and breaks; from 21 to 20 or to none widens it and is compatible.
    if (nmin && (!omin || *nmin > *omin)) {
      Message m =
          omin ? said({words(" "), name("min_supported_protocol"),
                       words(" raised from " + num(*omin) + " to " + num(*nmin))})
               : said({words(" gets "), name("min_supported_protocol"), words(" " + num(*nmin))});
      m.push_back(words(": not callable before protocol " + num(*nmin)));
      add(Severity::Breaking, omin ? "min-protocol-raised" : "min-protocol-added", std::move(m), oa,
          na);
    } else if (omin && (!nmin || *nmin < *omin)) {
      add(Severity::Compatible, "min-protocol-lowered",
          nmin ? said({words(" "), name("min_supported_protocol"),
                       words(" lowered from " + num(*omin) + " to " + num(*nmin))})
               : said({words(" drops "), name("min_supported_protocol"),
                       words(" " + num(*omin) + ": callable from the first protocol")}),
          oa, na);
    }
    const std::optional<std::uint32_t> omax = of.max_supported_protocol;
    const std::optional<std::uint32_t> nmax = nf.max_supported_protocol;
    // The mirror image for the upper end: a missing maximum is no limit, so adding or lowering one
    // breaks, and raising or dropping it is compatible.
    if (nmax && (!omax || *nmax < *omax)) {
      Message m =
          omax ? said({words(" "), name("max_supported_protocol"),
                       words(" lowered from " + num(*omax) + " to " + num(*nmax))})
               : said({words(" gets "), name("max_supported_protocol"), words(" " + num(*nmax))});
      // The maximum is inclusive, so 22 reads as gone from protocol 23. Widening to 64 bits first
      // keeps the addition from wrapping to 0 at the largest 32-bit value.
      m.push_back(words(": gone from protocol " + num(std::uint64_t{*nmax} + 1)));
      add(Severity::Breaking, omax ? "max-protocol-lowered" : "max-protocol-added", std::move(m),
          oa, na);
    } else if (omax && (!nmax || *nmax > *omax)) {
      add(Severity::Compatible, "max-protocol-raised",
          nmax ? said({words(" "), name("max_supported_protocol"),
                       words(" raised from " + num(*omax) + " to " + num(*nmax))})
               : said({words(" drops "), name("max_supported_protocol"),
                       words(" " + num(*omax) + ": callable on every later protocol")}),
          oa, na);
    }
  }

  std::vector<Change>& out_;
};

}  // namespace

std::vector<Change> compare(const Root& old_root, const Root& new_root) {
  std::vector<Change> changes;
  Comparison(changes).modules(old_root, new_root);
  // Relies on the declaration order of Severity, which puts Breaking first and Compatible last.
  // The sort has to be stable, or changes of equal severity would lose the order in which the walk
  // found them.
  std::stable_sort(changes.begin(), changes.end(), [](const Change& a, const Change& b) {
    return static_cast<int>(a.severity) < static_cast<int>(b.severity);
  });
  return changes;
}

}  // namespace hostgen::cli::diff
