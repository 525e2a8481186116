// SPDX-License-Identifier: MIT
// Nothing leaves the page: every request of a whole visit (loading, converting, listing, the
// downloads, the zip and playing) is for one of the page's own files, and the page may not
// connect anywhere, not even to the server it came from.
"use strict";
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { after, before, test } = require("node:test");
const { pathToFileURL } = require("node:url");
const { start, ways, openPage, where } = require("./support/setup");
const { choose, downloadOfCard, downloadAll } = require("./support/page");
const fixtures = require("./support/fixtures");

let browser;
let server;
let stop;
before(async () => ({ browser, server, stop } = await start()));
after(() => stop?.());

// Everything a visit does, the way it is opened allowing.
async function visit(page, way) {
    await choose(page, [...fixtures.modules(), ...fixtures.cases()]);
    await page.locator(".listing summary").first().click();
    await downloadOfCard(page, 0);
    await downloadAll(page);
    if (way.canPlay) {
        await page.locator("button.play").first().click();
        await page.locator(".heard li").first().waitFor({ timeout: 20000 });
        await page.locator("button.stop").first().click();
    }
}

// Whether a script of the page could send anything: its policy refuses every connection.
const trySending = (page, url) =>
    page.evaluate((to) => fetch(to, { method: "POST", body: "x" }).then(() => "sent", () => "refused"), url);

// The URLs the server saw from `first` on that are not files of the served page.
function foreign(first) {
    return server.seen.slice(first).filter((url) => {
        if (!url.startsWith(server.url)) {
            return true;
        }
        const file = path.join(where.page, new URL(url).pathname.replace(/\/$/, "/index.html"));
        return !fs.existsSync(file);
    });
}

test("served, the page asks for its own files only and can send nothing", async () => {
    const first = server.seen.length;
    const { page, context, errors } = await openPage(browser, ways.served, server);
    await visit(page, ways.served);
    const seen = server.seen.slice(first);
    assert.ok(seen.includes(`${server.url}player/libopenmpt.worklet.js`), `the player's worklet was not seen: ${seen}`);
    assert.equal(await trySending(page, `${server.url}upload`), "refused");
    assert.equal(await trySending(page, "http://192.0.2.1/upload"), "refused");
    assert.deepEqual(foreign(first), []);
    assert.deepEqual(errors.filter((e) => !/Content Security Policy/.test(e)), []);
    await context.close();
});

test("opened from disk, the page asks for nothing beyond its one file", async () => {
    const first = server.seen.length;
    const { page, context, requests, errors } = await openPage(browser, ways.disk, server);
    await visit(page, ways.disk);
    const self = pathToFileURL(where.singleFile).href;
    assert.deepEqual(requests.filter((url) => url !== self && !url.startsWith("blob:")), []);
    assert.equal(await trySending(page, `${server.url}upload`), "refused");
    assert.deepEqual(server.seen.slice(first), []);
    assert.deepEqual(errors.filter((e) => !/Content Security Policy/.test(e)), []);
    await context.close();
});
