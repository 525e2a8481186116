// SPDX-License-Identifier: MIT
// The files the page must not take as they are, one table: what each says on the page is what
// the program of its direction says (the file's name where the programs put it), a refused file
// gives nothing to download and says in words that it was not converted, and a truncated one
// gives the program's very bytes and does not claim to have lost nothing.
"use strict";
const assert = require("node:assert/strict");
const { test } = require("node:test");
const { eachEngine, ways, openPage } = require("./support/setup");
const { choose, cards, downloadOfCard } = require("./support/page");
const fixtures = require("./support/fixtures");
const programs = require("./support/programs");

// veldran's words for a file that is no module, which the page says of one that is neither kind.
const unknown = () => programs.said("veldran", programs.convert("veldran", "x.mod", Buffer.from("x")))[0];

// What the page says of each case, from what the program says of it.
const pageWords = {
    "notes.txt": () => `notes.txt: ${unknown()} (neither a MOD module nor a KVL module)`,
    "empty.mod": () => `empty.mod: ${unknown()} (the file is empty)`,
};

eachEngine("refusals", (run) => {
    test("each file that is no sound module is refused or warned of in the programs' words", async () => {
        const tab = await openPage(await run.browser(), ways.served, await run.start());
        const cases = fixtures.cases();
        await choose(tab, [...cases, { name: "demo.mod", bytes: fixtures.demo() }]);
        const shown = await cards(tab);
        const refused = [];
        for (const [index, file] of cases.entries()) {
            const ran = programs.convert(file.program, file.name, file.bytes);
            const said = programs.said(file.program, ran);
            const card = shown[index];
            if (ran.target) {
                // Converted with a warning: the warning, then the report, and the program's bytes;
                // and what was lost is not said to be nothing.
                assert.equal(card.warning, `${file.name}: ${said[0]}`);
                assert.equal(card.problem, null);
                assert.equal(card.outcome, "converted, source truncated");
                assert.equal(card.noLoss, "Apart from the missing end of the file, the conversion reports no loss.");
                const got = await downloadOfCard(tab, index);
                assert.equal(got.name, ran.targetName);
                assert.ok(got.bytes.equals(ran.target), `${file.name}: the download differs`);
                continue;
            }
            refused.push(file.name);
            assert.notEqual(ran.code, 0, file.name);
            assert.equal(card.download, null, `${file.name} offers a download`);
            assert.equal(card.summary, null);
            assert.equal(card.outcome, "not converted");
            const words = pageWords[file.name]?.() ?? (file.program === "veldran" ? `${file.name}: ${said[0]}` : said[0]);
            assert.equal(card.problem, words);
            if (file.program === "kvl2mod") {
                assert.ok(said[0].startsWith(`${file.name} `), said[0]);
            }
        }
        // A clean conversion says it lost nothing, in those words.
        assert.equal(shown[cases.length].noLoss, "The conversion reports no loss.");
        assert.equal(shown[cases.length].outcome, "converted");
        // The status line counts every file and names those not converted.
        assert.equal(
            await tab.evaluate(() => document.getElementById("announce").textContent),
            `${cases.length + 1} files: 2 converted, 1 of them from a truncated source, ${refused.length} not converted (${refused.join(", ")}).`
        );
        assert.deepEqual(await tab.allErrors(), []);
        await tab.close();
    });

    test("a browser whose WebAssembly has no SIMD is told so in plain words", async (t) => {
        if (!run.engine.runsScriptsBefore) {
            t.skip(`${run.engine.name}'s driver runs no script before the page's own, to take SIMD away`);
            return;
        }
        const tab = await openPage(await run.browser(), ways.served, await run.start(), {
            mayFail: true,
            // What a browser without SIMD answers for a module that uses it.
            before: () => {
                WebAssembly.validate = () => false;
            },
        });
        assert.equal(await tab.evaluate(() => document.documentElement.dataset.ready), "failed");
        assert.match(
            await tab.evaluate(() => document.getElementById("loading").textContent),
            /^This browser cannot run the converter: its WebAssembly has no SIMD, which the converter is built with; a current Firefox, Chrome, Edge or Safari has it/
        );
        await tab.close();
    });
});
