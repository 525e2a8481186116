// SPDX-License-Identifier: MIT
// Makes licences.js, the page's section of licence texts: VELDRAN's own and those of the code of
// others that the page holds (fflate, chiptune3, libopenmpt), each from its file, shown under
// "Licences" at the foot of the page, so that the one-file page carries them too.
//   node make_licences.js OUTPUT.js NAME=FILE...
"use strict";
const fs = require("node:fs");

const [output, ...pairs] = process.argv.slice(2);
if (!output || pairs.length === 0) {
    console.error("usage: node make_licences.js OUTPUT.js NAME=FILE...");
    process.exit(2);
}
const licences = pairs.map((pair) => {
    const at = pair.indexOf("=");
    return { name: pair.slice(0, at), text: fs.readFileSync(pair.slice(at + 1), "utf8") };
});
const script = `// Made by make_licences.js: the licence texts of the page, under "Licences".
"use strict";
(() => {
    const licences = ${JSON.stringify(licences, null, 4)};
    const place = document.getElementById("licence-texts");
    for (const { name, text } of licences) {
        const heading = document.createElement("h3");
        heading.textContent = name;
        const body = document.createElement("pre");
        body.textContent = text;
        place.append(heading, body);
    }
})();
`;
fs.writeFileSync(output, script);
