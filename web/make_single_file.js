// SPDX-License-Identifier: MIT
// Makes the page into one file that works when opened from disk: every stylesheet link and every
// script of index.html with a src of the page's own is replaced by the file's text, in place, so
// that the order of the scripts stays. A vendored script's licence goes in with it, as a comment.
//   node make_single_file.js PAGE_FOLDER/index.html OUTPUT.html
"use strict";
const fs = require("node:fs");
const path = require("node:path");

const [input, output] = process.argv.slice(2);
if (!input || !output) {
    console.error("usage: node make_single_file.js INDEX.html OUTPUT.html");
    process.exit(2);
}
const folder = path.dirname(input);
const read = (name) => fs.readFileSync(path.join(folder, name), "utf8");

// A licence kept beside a vendored file: vendor/fflate.js has vendor/fflate.LICENSE.txt.
function licenceOf(name) {
    const licence = path.join(folder, name.replace(/\.js$/, ".LICENSE.txt"));
    return fs.existsSync(licence) ? fs.readFileSync(licence, "utf8") : null;
}

// Inside an inline script, "</script" would end it early; "<\/script" means the same to the
// script in a string, a regular expression or a comment, the only places the text can be.
const scriptText = (text) => text.replace(/<\/(script)/gi, "<\\/$1");

let inlined = 0;
let html = read(path.basename(input));
html = html.replace(/<link rel="stylesheet" href="([^"]+)">/g, (_, name) => {
    inlined += 1;
    return `<style>\n${read(name).replace(/<\/(style)/gi, "<\\/$1")}</style>`;
});
html = html.replace(/<script src="([^":]+)"><\/script>/g, (_, name) => {
    inlined += 1;
    const licence = licenceOf(name);
    const notice = licence ? `/* ${name}: ${licence.replace(/\*\//g, "* /")} */\n` : "";
    return `<script>\n${scriptText(notice + read(name))}\n</script>`;
});
// The inlined scripts and stylesheet are the page's own now, and need the policy's leave; and
// opened from disk, the page has no origin, so its player's worklet starts from a data: URL.
const policy = /(<meta http-equiv="Content-Security-Policy" content="[^"]*)script-src 'self'([^"]*)style-src 'self'/;
if (!policy.test(html)) {
    console.error(`${input}: no Content-Security-Policy with script-src 'self' and style-src 'self'`);
    process.exit(1);
}
html = html.replace(policy, "$1script-src 'self' 'unsafe-inline' data:$2style-src 'unsafe-inline'");
if (inlined === 0 || /<script src=|<link rel="stylesheet"/.test(html)) {
    console.error(`${input}: a stylesheet or a script was not inlined`);
    process.exit(1);
}
fs.writeFileSync(output, html);
