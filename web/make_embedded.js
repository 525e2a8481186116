// SPDX-License-Identifier: MIT
// Makes a script that a worker or a worklet runs into a classic script of the page's that holds
// its text: the page makes a blob: URL of that text and starts the worker or worklet from it, the
// one way that works alike for a served page and for one opened from disk (where a browser loads
// a script beside the page, but starts no worker or worklet from a file: URL). The files are
// joined in the order given; an ES module's closing "export default NAME;" is dropped, since the
// joined text is one script whose later part uses NAME itself. A FILE given as licence:PATH is
// the licence of the code, kept as a comment at the head of the script.
//   node make_embedded.js OUTPUT.js GLOBAL_NAME [licence:PATH...] FILE...
"use strict";
const fs = require("node:fs");
const path = require("node:path");

const [output, globalName, ...named] = process.argv.slice(2);
const licences = named.filter((name) => name.startsWith("licence:")).map((name) => name.slice(8));
const inputs = named.filter((name) => !name.startsWith("licence:"));
if (!output || !/^[A-Za-z_$][\w$]*$/.test(globalName || "") || inputs.length === 0) {
    console.error("usage: node make_embedded.js OUTPUT.js GLOBAL_NAME FILE...");
    process.exit(2);
}
const text = inputs
    .map((input) => fs.readFileSync(input, "utf8").replace(/^export default [\w$]+;\s*$/m, ""))
    .join("\n");
if (/^\s*(export|import)\s/m.test(text)) {
    console.error(`${inputs.join(" ")}: an import or export is left, which a script cannot hold`);
    process.exit(1);
}
fs.mkdirSync(path.dirname(output), { recursive: true });
const notices = licences.map((licence) => `/*\n${fs.readFileSync(licence, "utf8").replace(/\*\//g, "* /")}*/\n`);
fs.writeFileSync(output, `// Made by make_embedded.js from ${inputs.map((f) => f.split("/").pop()).join(", ")}.\n` +
    notices.join("") + `self.${globalName} = ${JSON.stringify(text)};\n`);
