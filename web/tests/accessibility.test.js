// SPDX-License-Identifier: MIT
// The page for everyone: axe-core finds no violation with results on it, in the light and the
// dark colour scheme and at a phone's width; the keyboard alone chooses, converts, downloads and
// lists, with the focus always visible; the outcome is announced. Screenshots of the page with
// results go to the build folder for a person to look at.
"use strict";
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { after, before, test } = require("node:test");
const { start, ways, openPage, where } = require("./support/setup");
const { choose, settled } = require("./support/page");
const fixtures = require("./support/fixtures");

let browser;
let server;
let stop;
before(async () => ({ browser, server, stop } = await start()));
after(() => stop?.());

const axeSource = fs.readFileSync(require.resolve("axe-core/axe.min.js"), "utf8");

// Every rule axe has for WCAG 2.1 A and AA and its best practices, on the whole page.
async function violations(page) {
    await page.evaluate(axeSource);
    return page.evaluate(async () => {
        const found = await axe.run(document, { resultTypes: ["violations"] });
        return found.violations.map((v) => `${v.id}: ${v.help} (${v.nodes.map((n) => n.target.join(" ")).join(", ")})`);
    });
}

// The page with one of each kind of result, a listing open and the player heard.
async function withResults(page, way) {
    const cases = fixtures.cases();
    await choose(page, [{ name: "demo.mod", bytes: fixtures.demo() }, cases[2], cases[3], cases[4]]);
    await page.locator(".listing summary").first().click();
    if (way.canPlay) {
        await page.locator("button.play").first().click();
        await page.locator(".heard li").first().waitFor({ timeout: 20000 });
        await page.locator("button.stop").first().click();
    }
}

const looks = [
    { name: "light", scheme: "light", viewport: { width: 1100, height: 900 } },
    { name: "dark", scheme: "dark", viewport: { width: 1100, height: 900 } },
    { name: "phone", scheme: "light", viewport: { width: 390, height: 844 } },
    { name: "phone-dark", scheme: "dark", viewport: { width: 390, height: 844 } },
];

for (const look of looks) {
    test(`axe finds no violation, ${look.name}`, async () => {
        const { page, context, errors } = await openPage(browser, ways.served, server, {
            colorScheme: look.scheme,
            viewport: look.viewport,
        });
        assert.deepEqual(await violations(page), [], "before any file");
        await withResults(page, ways.served);
        assert.deepEqual(await violations(page), [], "with results");
        // Nothing is wider than the screen.
        assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth));
        fs.mkdirSync(where.shots, { recursive: true });
        await page.screenshot({ path: path.join(where.shots, `page-with-results-${look.name}.png`), fullPage: true });
        assert.deepEqual(errors, []);
        await context.close();
    });
}

test("axe finds no violation in the page opened from disk", async () => {
    const { page, context } = await openPage(browser, ways.disk, server);
    await withResults(page, ways.disk);
    assert.deepEqual(await violations(page), []);
    await context.close();
});

// What has the focus, and whether it shows: an outline of at least 2 pixels.
const focused = (page) =>
    page.evaluate(() => {
        const at = document.activeElement;
        const style = getComputedStyle(at);
        return {
            id: at.id,
            tag: at.tagName.toLowerCase(),
            text: at.textContent.trim(),
            visible: style.outlineStyle !== "none" && parseFloat(style.outlineWidth) >= 2,
        };
    });

test("the keyboard alone converts, downloads and lists, the focus showing, the outcome announced", async () => {
    const { page, context, errors } = await openPage(browser, ways.served, server);
    // Listened for before the key goes down: a chooser opened by a key comes quicker than a click's.
    const chooser = page.waitForEvent("filechooser");
    await page.keyboard.press("Tab");
    assert.deepEqual(await focused(page), { id: "choose-files", tag: "button", text: "Choose files…", visible: true });
    await page.keyboard.press("Enter");
    await (await chooser).setFiles([where.demo]);
    await settled(page, 1);
    assert.equal(await page.textContent("#announce"), "demo.mod converted into demo.KVL.");
    assert.equal(await page.getAttribute("#announce", "role"), "status");

    // On through every control to the download, the Play buttons and the listing, the last one.
    const reached = [];
    for (let i = 0; i < 12 && !reached.includes("Show the KVL module as kvldump lists it"); i += 1) {
        await page.keyboard.press("Tab");
        const now = await focused(page);
        assert.ok(now.visible, `no visible focus on ${now.tag} "${now.text}"`);
        reached.push(now.text);
    }
    for (const control of ["Choose a folder…", "Download all as one zip", "Clear the list", "Download demo.KVL", "Play the original", "Play the round trip", "Show the KVL module as kvldump lists it"]) {
        assert.ok(reached.includes(control), `${control} not reached by Tab: ${reached}`);
    }
    const [download] = await Promise.all([
        page.waitForEvent("download"),
        page.locator("a.download").focus().then(() => page.keyboard.press("Enter")),
    ]);
    assert.equal(download.suggestedFilename(), "demo.KVL");
    await page.locator(".listing summary").focus();
    await page.keyboard.press("Enter");
    assert.match(await page.textContent(".listing-head"), /^Title: {6}"veldran demo/);
    await page.locator(".pattern-select").focus();
    await page.keyboard.press("ArrowDown");
    assert.match(await page.textContent(".listing-pattern"), /\nPattern 1\n/);
    assert.deepEqual(errors, []);
    await context.close();
});
