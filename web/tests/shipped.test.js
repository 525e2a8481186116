// SPDX-License-Identifier: MIT
// The page as people get it, in each engine: veldran.html with its player folder beside it, as
// copied out of the Debian package and out of the Windows zip (the folders VELDRAN_SHIPPED
// names, which scripts/package unpacks), plays opened from disk and served from a copy of that
// folder; and veldran.html carried off alone says, when Play is pressed, where its player is.
//   VELDRAN_SHIPPED  NAME=FOLDER pairs separated by ":", each FOLDER holding veldran.html
"use strict";
const assert = require("node:assert/strict");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { test } = require("node:test");
const { eachEngine, ways, openPage, cannotPlay } = require("./support/setup");
const { choose, card } = require("./support/page");
const fixtures = require("./support/fixtures");

const shipped = (process.env.VELDRAN_SHIPPED || "")
    .split(":")
    .filter(Boolean)
    .map((pair) => {
        const [name, folder] = pair.split("=");
        return { name, folder };
    });

// Plays the demo on the page in `tab` until it is past half a second.
async function plays(tab) {
    await choose(tab, [{ name: "demo.mod", bytes: fixtures.demo() }]);
    await tab.click(`${card(0)} button.play`);
    await tab.waitFor(() => Number(document.querySelector(".player")?.dataset.seconds) > 0.5, null, 20000, "the shipped page playing");
    await tab.click(`${card(0)} .switch button[data-what="round-trip"]`);
    assert.equal(await tab.evaluate(() => document.querySelector(".player").dataset.chosen), "round-trip");
    assert.deepEqual(await tab.allErrors(), []);
}

test("the shipped pages are named", (t) => {
    if (shipped.length === 0) {
        t.skip("VELDRAN_SHIPPED names no folder: scripts/package unpacks the packages and names them");
        return;
    }
    for (const { name, folder } of shipped) {
        assert.ok(fs.existsSync(path.join(folder, "veldran.html")), `${name}: no veldran.html in ${folder}`);
        assert.ok(fs.existsSync(path.join(folder, "player", "veldran-player.js")), `${name}: no player beside veldran.html in ${folder}`);
    }
});

eachEngine("the shipped page", (run) => {
    for (const { name, folder } of shipped) {
        test(`copied out of the ${name}, it plays opened from disk and served`, async (t) => {
            const silent = cannotPlay(run.engine);
            if (silent) {
                t.skip(silent);
                return;
            }
            const copy = fs.mkdtempSync(path.join(os.tmpdir(), `veldran-${name}-`));
            try {
                fs.cpSync(folder, copy, { recursive: true });
                const server = await run.start();
                const fromDisk = await openPage(await run.browser(), ways.disk, server, { file: path.join(copy, "veldran.html") });
                await plays(fromDisk);
                await fromDisk.close();
                const served = await openPage(await run.browser(), ways.served, server, { url: `${server.mount(name, copy)}veldran.html` });
                await plays(served);
                await served.close();
            } finally {
                fs.rmSync(copy, { recursive: true, force: true });
            }
        });
    }

    test("carried off without its player folder, the page says where the player is", async (t) => {
        const silent = cannotPlay(run.engine);
        if (silent) {
            t.skip(silent);
            return;
        }
        const alone = fs.mkdtempSync(path.join(os.tmpdir(), "veldran-alone-"));
        try {
            const { where } = require("./support/setup");
            fs.copyFileSync(shipped[0] ? path.join(shipped[0].folder, "veldran.html") : where.singleFile, path.join(alone, "veldran.html"));
            const tab = await openPage(await run.browser(), ways.disk, await run.start(), { file: path.join(alone, "veldran.html") });
            await choose(tab, [{ name: "demo.mod", bytes: fixtures.demo() }]);
            await tab.click(`${card(0)} button.play`);
            await tab.waitFor(() => /could not be started/.test(document.querySelector(".player-state").textContent), null, 10000, "the missing player");
            assert.match(
                await tab.evaluate(() => document.querySelector(".player-state").textContent),
                /^The player could not be started: the player was not found: it is the folder "player" beside this page/
            );
            await tab.close();
        } finally {
            fs.rmSync(alone, { recursive: true, force: true });
        }
    });
});
