// SPDX-License-Identifier: MIT
// Nothing leaves the page, in each engine: every request of a whole visit (loading, converting,
// listing, the downloads, the zip and playing) is for one of the page's own files, and the page
// may not connect anywhere, not even to the server it came from. The browser's every request over
// the network goes through the test's server as its proxy, which so sees them all.
"use strict";
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { test } = require("node:test");
const { eachEngine, ways, openPage, where, cannotPlay } = require("./support/setup");
const { choose, downloadOfCard, downloadAll, card } = require("./support/page");
const fixtures = require("./support/fixtures");

// Everything a visit does, the engine allowing.
async function visit(tab, engine) {
    await choose(tab, [...fixtures.modules(), ...fixtures.cases()]);
    await tab.click(`${card(0)} .listing summary`);
    await downloadOfCard(tab, 0);
    await downloadAll(tab);
    if (!cannotPlay(engine)) {
        await tab.click(`${card(0)} button.play`);
        await tab.waitFor(() => document.querySelector(".heard li") !== null, null, 20000, "the player");
        await tab.click(`${card(0)} button.stop`);
    }
}

// Whether a script of the page could send anything: its policy refuses every connection.
const trySending = (tab, url) =>
    tab.evaluate((to) => fetch(to, { method: "POST", body: "x" }).then(() => "sent", () => "refused"), url);

// The files the page asked for, by the engine's own account of what it loaded.
const loaded = (tab) => tab.evaluate(() => performance.getEntriesByType("resource").map((entry) => entry.name));

eachEngine("the network", (run) => {
    test("served, the page asks for its own files only and can send nothing", async () => {
        const server = await run.start();
        const browser = await run.browser();
        const first = server.seen.length;
        const tab = await openPage(browser, ways.served, server);
        await visit(tab, run.engine);
        assert.equal(await trySending(tab, `${server.url}upload`), "refused");
        assert.equal(await trySending(tab, "http://192.0.2.1/upload"), "refused");
        const seen = server.seen.slice(first).filter((url) => !url.startsWith("CONNECT "));
        const ownFile = (url) => url.startsWith(server.url) && fs.existsSync(path.join(where.page, new URL(url).pathname.replace(/\/$/, "/index.html")));
        assert.ok(seen.includes(`${server.url}index.html`) || seen.includes(server.url), `the page itself was not seen: ${seen}`);
        // The engine's own traffic (its updates and probes) may go through the proxy too; what
        // the page loaded, by its own account, is its own files alone, and the proxy saw no
        // request from the page to anywhere else.
        assert.deepEqual((await loaded(tab)).filter((url) => !ownFile(url)), []);
        assert.deepEqual(seen.filter((url) => url.includes("upload")), []);
        if (run.engine.id === "chromium") {
            // Chromium's own traffic goes around the proxy: everything it saw is the page's.
            assert.deepEqual(seen.filter((url) => !ownFile(url)), []);
        }
        assert.deepEqual((await tab.allErrors()).filter((e) => !/Content.Security.Policy|CSP|upload/i.test(e)), []);
        await tab.close();
    });

    test("opened from disk, the page asks for nothing beyond its own files", async () => {
        const server = await run.start();
        const browser = await run.browser();
        const first = server.seen.length;
        const tab = await openPage(browser, ways.disk, server);
        await visit(tab, run.engine);
        assert.equal(await trySending(tab, `${server.url}upload`), "refused");
        const folder = path.dirname(where.singleFile);
        const outside = (await loaded(tab)).filter((url) => !url.startsWith("file://") || !new URL(url).pathname.startsWith(`${folder}/`));
        assert.deepEqual(outside, []);
        const fromPage = server.seen.slice(first).filter((url) => url.startsWith(server.url));
        assert.deepEqual(fromPage, []);
        await tab.close();
    });
});
