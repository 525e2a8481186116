// SPDX-License-Identifier: MIT
// The listing on the page is kvldump's for the same KVL module: the header, order list and
// samples as `kvldump --no-patterns` prints them, and each pattern chosen in the list as
// `kvldump --pattern N` prints it; for a KVL module the page made and for one it was given.
"use strict";
const assert = require("node:assert/strict");
const { after, before, test } = require("node:test");
const { start, ways, openPage, where } = require("./support/setup");
const { choose } = require("./support/page");
const fixtures = require("./support/fixtures");
const programs = require("./support/programs");

let browser;
let server;
let stop;
before(async () => ({ browser, server, stop } = await start()));
after(() => stop?.());

// The listing of card `index`, opened by keyboard as a user without a mouse would.
async function checkListing(page, index, kvl) {
    const card = page.locator("#results > li").nth(index);
    await card.locator(".listing summary").focus();
    await page.keyboard.press("Enter");
    assert.equal(await card.locator(".listing-head").textContent(), programs.kvldump(kvl, "--no-patterns"));
    const select = card.locator(".pattern-select");
    const count = await select.locator("option").count();
    const stored = Number(/^Patterns: +(\d+) stored$/m.exec(programs.kvldump(kvl, "--no-patterns"))[1]);
    assert.equal(count, stored);
    for (const pattern of [...Array(count).keys()].reverse()) {
        await select.selectOption(String(pattern));
        assert.equal(await card.locator(".listing-pattern").textContent(), programs.kvldump(kvl, "--pattern", String(pattern)), `pattern ${pattern}`);
    }
}

for (const way of Object.values(ways)) {
    test(`the listing is kvldump's, the page ${way.name}`, async () => {
        const { page, context, errors } = await openPage(browser, way, server);
        const mods = fixtures.modules();
        await choose(page, mods);
        const kvls = mods.map((file) => programs.convert("veldran", file.name, file.bytes));
        for (const [index, made] of kvls.entries()) {
            await checkListing(page, index, made.target);
        }
        // A KVL module given to the page is listed as it came.
        await choose(page, [{ name: kvls[0].targetName, bytes: kvls[0].target }]);
        await checkListing(page, mods.length, kvls[0].target);
        assert.deepEqual(errors, []);
        await context.close();
    });
}
