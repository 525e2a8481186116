// SPDX-License-Identifier: MIT
// The pattern view on the page is kvldump's listing of the same KVL module: the header, order
// list and samples as `kvldump --no-patterns` prints them, and each pattern chosen in the list as
// `kvldump --pattern N` prints it; for a KVL module the page made and for one it was given. Its
// legend names each KVL effect beside the MOD effect it stands for, as the conversions map them.
"use strict";
const assert = require("node:assert/strict");
const { test } = require("node:test");
const { eachEngine, ways, openPage } = require("./support/setup");
const { choose, card } = require("./support/page");
const fixtures = require("./support/fixtures");
const programs = require("./support/programs");

// The pattern view of card `index`, opened by keyboard as a user without a mouse would.
async function checkListing(tab, index, kvl) {
    const at = card(index);
    await tab.evaluate((selector) => document.querySelector(`${selector} .listing summary`).focus(), at);
    await tab.press("Enter");
    await tab.waitFor((selector) => document.querySelector(`${selector} .listing-head`) !== null, at);
    const text = (selector) => tab.evaluate((s) => document.querySelector(s).textContent, selector);
    const head = programs.kvldump(kvl, "--no-patterns");
    assert.equal(await text(`${at} .listing-head`), head);
    const stored = Number(/^Patterns: +(\d+) stored$/m.exec(head)[1]);
    assert.equal(await tab.evaluate((s) => document.querySelectorAll(`${s} .pattern-select option`).length, at), stored);
    for (const pattern of [...Array(stored).keys()].reverse()) {
        await tab.evaluate(
            ({ s, p }) => {
                const select = document.querySelector(`${s} .pattern-select`);
                select.value = String(p);
                select.dispatchEvent(new Event("change"));
            },
            { s: at, p: pattern }
        );
        assert.equal(await text(`${at} .listing-pattern`), programs.kvldump(kvl, "--pattern", String(pattern)), `pattern ${pattern}`);
    }
}

// The MOD effect of each KVL effect as the programs map them: a cell with KVL effect K made back
// into MOD by kvl2mod has the MOD effect the legend must name.
const ModEffectOfKvl = {
    0: "F", 1: "4", 2: "D", 3: "2", 4: "1", 6: "0", 7: "5", 8: "6", 9: "B", A: "7", B: "A", D: "3", E: "9",
};

eachEngine("the pattern view", (run) => {
    for (const way of Object.values(ways)) {
        test(`the pattern view is kvldump's, the page ${way.name}`, async () => {
            const tab = await openPage(await run.browser(), way, await run.start());
            const mods = fixtures.modules();
            await choose(tab, mods);
            const kvls = mods.map((file) => programs.convert("veldran", file.name, file.bytes));
            for (const [index, made] of kvls.entries()) {
                await checkListing(tab, index, made.target);
            }
            // A KVL module given to the page is listed as it came.
            await choose(tab, [{ name: kvls[0].targetName, bytes: kvls[0].target }]);
            await checkListing(tab, mods.length, kvls[0].target);
            assert.deepEqual(await tab.allErrors(), []);
            await tab.close();
        });
    }

    test("the legend gives every effect in both numberings", async () => {
        const tab = await openPage(await run.browser(), ways.served, await run.start());
        await choose(tab, [{ name: "demo.mod", bytes: fixtures.demo() }]);
        await tab.click(`${card(0)} .listing summary`);
        await tab.waitFor(() => document.querySelector(".legend-table") !== null);
        const rows = await tab.evaluate(() =>
            [...document.querySelectorAll(".legend-table tbody tr")].map((row) => [...row.cells].map((cell) => cell.textContent))
        );
        assert.deepEqual(Object.fromEntries(rows.map(([kvl, mod]) => [kvl, mod])), ModEffectOfKvl);
        // The names are the listing's own.
        const named = programs.kvldump(fixtures.demoKvl(), "--pattern", "0").split("\n")[1];
        assert.equal(named, `Effects: ${rows.map(([kvl, , name]) => `${kvl} ${name}`).join(", ")}`);
        await tab.close();
    });
});
