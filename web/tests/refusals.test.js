// SPDX-License-Identifier: MIT
// The files the page must not take as they are, one table: what each says on the page is what
// the program of its direction says (the file's name where the programs put it), a refused file
// gives nothing to download, and a truncated one gives the program's very bytes.
"use strict";
const assert = require("node:assert/strict");
const { after, before, test } = require("node:test");
const { start, ways, openPage, where } = require("./support/setup");
const { choose, cards, downloadOfCard } = require("./support/page");
const fixtures = require("./support/fixtures");
const programs = require("./support/programs");

let browser;
let server;
let stop;
before(async () => ({ browser, server, stop } = await start()));
after(() => stop?.());

// veldran's words for a file that is no module, which the page says of one that is neither kind.
const unknown = () => programs.said("veldran", programs.convert("veldran", "x.mod", Buffer.from("x")))[0];

// What the page says of each case, from what the program says of it.
const pageWords = {
    "notes.txt": () => `notes.txt: ${unknown()} (neither a MOD module nor a KVL module)`,
    "empty.mod": () => `empty.mod: ${unknown()} (the file is empty)`,
};

test("each file that is no sound module is refused or warned of in the programs' words", async () => {
    const { page, context, errors } = await openPage(browser, ways.served, server);
    const cases = fixtures.cases();
    await choose(page, cases);
    const shown = await cards(page);
    for (const [index, file] of cases.entries()) {
        const ran = programs.convert(file.program, file.name, file.bytes);
        const said = programs.said(file.program, ran);
        const card = shown[index];
        if (ran.target) {
            // Converted with a warning: the warning, then the report, and the program's bytes.
            assert.equal(card.warning, `${file.name}: ${said[0]}`);
            assert.equal(card.problem, null);
            const got = await downloadOfCard(page, index);
            assert.equal(got.name, ran.targetName);
            assert.ok(got.bytes.equals(ran.target), `${file.name}: the download differs`);
            continue;
        }
        assert.notEqual(ran.code, 0, file.name);
        assert.equal(card.download, null, `${file.name} offers a download`);
        assert.equal(card.summary, null);
        const words = pageWords[file.name]?.() ?? (file.program === "veldran" ? `${file.name}: ${said[0]}` : said[0]);
        assert.equal(card.problem, words);
        if (file.program === "kvl2mod") {
            assert.ok(said[0].startsWith(`${file.name} `), said[0]);
        }
    }
    // The one warned of is there, and the announcement counts every file.
    assert.ok(shown.some((card) => card.warning !== null), "no truncation warning shown");
    assert.equal(await page.textContent("#announce"), `${cases.length} files: 1 converted, 1 of them from a truncated source, ${cases.length - 1} not converted.`);
    assert.deepEqual(errors, []);
    await context.close();
});
