#!/usr/bin/env node
// Writes the Unicode properties that tools/gen_xid_tables.py and
// tools/gen_debug_escape_tables.py read, in the Unicode Character Database's
// own file format, from the Unicode data built into Node.js (its ICU), for
// when the system's database files are older than the version wanted.
//
// Usage: node tools/ucd_from_node.js OUTDIR
// Writes OUTDIR/DerivedCoreProperties.txt (XID_Start, XID_Continue,
// Grapheme_Extend) and OUTDIR/DerivedGeneralCategory.txt (the general
// category of every code point, unassigned ones as Cn). Both name the Unicode
// version in their first line, as the database's files do:
// `node -p process.versions.unicode` shows which one this Node.js has.
"use strict";
const fs = require("fs");
const path = require("path");

if (process.argv.length !== 3) {
  process.stderr.write("usage: node tools/ucd_from_node.js OUTDIR\n");
  process.exit(2);
}
const out = process.argv[2];
fs.mkdirSync(out, { recursive: true });
const version = process.versions.unicode;
if (!version) {
  process.stderr.write("this Node.js does not say its Unicode version\n");
  process.exit(1);
}
const full = version.split(".").length === 2 ? version + ".0" : version;

// Inclusive ranges of the code points for which `has(cp)` holds.
function ranges(has) {
  const rs = [];
  let lo = -1;
  for (let cp = 0; cp <= 0x110000; cp++) {
    const inside = cp < 0x110000 && has(cp);
    if (inside && lo < 0) lo = cp;
    if (!inside && lo >= 0) {
      rs.push([lo, cp - 1]);
      lo = -1;
    }
  }
  return rs;
}

const hex = (cp) => cp.toString(16).toUpperCase().padStart(4, "0");
const line = ([lo, hi], name) =>
  (lo === hi ? hex(lo) : `${hex(lo)}..${hex(hi)}`).padEnd(14) + `; ${name}\n`;
const test = (re) => (cp) => re.test(String.fromCodePoint(cp));

let core = `# DerivedCoreProperties-${full}.txt\n# Written by tools/ucd_from_node.js from Node.js ${process.version}.\n`;
for (const name of ["XID_Start", "XID_Continue", "Grapheme_Extend"]) {
  core += "\n";
  for (const r of ranges(test(new RegExp(`^\\p{${name}}$`, "u")))) core += line(r, name);
}
fs.writeFileSync(path.join(out, "DerivedCoreProperties.txt"), core);

const categories = ("Lu Ll Lt Lm Lo Mn Mc Me Nd Nl No Pc Pd Ps Pe Pi Pf Po Sm Sc Sk So " +
                    "Zs Zl Zp Cc Cf Cs Co").split(" ");
const matchers = categories.map((gc) => [gc, new RegExp(`^\\p{gc=${gc}}$`, "u")]);
const category = new Array(0x110000);
for (let cp = 0; cp < 0x110000; cp++) {
  const s = String.fromCodePoint(cp);
  const found = matchers.find(([, re]) => re.test(s));
  category[cp] = found ? found[0] : "Cn";
}
let general = `# DerivedGeneralCategory-${full}.txt\n# Written by tools/ucd_from_node.js from Node.js ${process.version}.\n\n`;
for (const gc of [...categories, "Cn"]) {
  for (const r of ranges((cp) => category[cp] === gc)) general += line(r, gc);
}
fs.writeFileSync(path.join(out, "DerivedGeneralCategory.txt"), general);
