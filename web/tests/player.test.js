// SPDX-License-Identifier: MIT
// Listening: the player (chiptune3, libopenmpt in an AudioWorklet) is loaded on the first Play
// only; it reports the same title, duration and number of orders for the round trip (the KVL
// module made back into MOD) as for the source, and the sound moves on while it plays. Opened
// from disk, the page says why it cannot play and offers no Play.
"use strict";
const assert = require("node:assert/strict");
const crypto = require("node:crypto");
const { after, before, test } = require("node:test");
const { start, ways, openPage, where } = require("./support/setup");
const { choose, cards } = require("./support/page");
const fixtures = require("./support/fixtures");
const programs = require("./support/programs");

const sha256 = (bytes) => crypto.createHash("sha256").update(bytes).digest("hex");

// The round trip of `file` as the programs make it: of a module that loses nothing, the source's
// bytes again, since the way back changes no byte that veldran -v does not name. The player is
// then given those bytes by the page's own way back, and must hear in them what it heard in the
// source.
function roundTrip(file) {
    const kvl = programs.convert("veldran", file.name, file.bytes);
    const back = programs.convert("kvl2mod", kvl.targetName, kvl.target);
    assert.ok(back.target.equals(file.bytes), `${file.name}: the round trip is not the source's bytes`);
    return back.target;
}

// Whether the player was given `bytes` last on card `card`.
async function gave(page, card, bytes) {
    const state = card.locator(".player-state");
    await page.waitForFunction((el) => el.dataset.sha256, await state.elementHandle());
    return (await state.getAttribute("data-sha256")) === sha256(bytes);
}

let browser;
let server;
let stop;
before(async () => ({ browser, server, stop } = await start()));
after(() => stop?.());

// What the player said of sound `what` of card `card`, once it has said it.
async function heard(card, what) {
    const line = card.locator(`.heard [data-what="${what}"]`);
    await line.waitFor({ timeout: 20000 });
    return {
        title: await line.getAttribute("data-title"),
        duration: Number(await line.getAttribute("data-duration")),
        orders: Number(await line.getAttribute("data-orders")),
    };
}

const position = async (card) => Number((await card.locator(".player-state").getAttribute("data-position")) ?? -1);

async function playAndHear(card, what) {
    await card.locator(`button.play[data-what="${what}"]`).click();
    return heard(card, what);
}

test("the round trip sounds as long as the source, and the sound moves on", async () => {
    const { page, context, requests, errors } = await openPage(browser, ways.served, server);
    const mods = fixtures.modules();
    await choose(page, mods);
    assert.ok(!requests.some((url) => url.includes("/player/")), "the player was loaded before Play");
    const shown = await cards(page);
    let compared = 0;
    for (const [index, card] of shown.entries()) {
        // What the conversion reports as lost may change how the song plays; the rest must not.
        if (!card.noLoss) {
            continue;
        }
        const item = page.locator("#results > li").nth(index);
        const source = await playAndHear(item, "source");
        assert.ok(await gave(page, item, mods[index].bytes), `${card.path}: the source was not played`);
        assert.ok(source.duration > 0 && source.orders > 0, `${card.path}: ${JSON.stringify(source)}`);
        if (index === 0) {
            // The sound moves on: the position the player reports grows while it plays.
            await page.waitForFunction((el) => Number(el.dataset.position) > 0.5, await item.locator(".player-state").elementHandle(), { timeout: 20000 });
            const first = await position(item);
            await page.waitForTimeout(700);
            assert.ok((await position(item)) > first, "playback does not advance");
        }
        const back = roundTrip(mods[index]);
        const roundTripHeard = await playAndHear(item, "round-trip");
        assert.ok(await gave(page, item, back), `${card.path}: the round trip was not played`);
        assert.deepEqual(roundTripHeard, source, card.path);
        compared += 1;
    }
    assert.ok(compared >= 1, "no module without loss to compare");
    assert.ok(requests.some((url) => url.endsWith("/player/chiptune3.js")), "the player was not loaded");

    // Stopped, it moves no more.
    const item = page.locator("#results > li").first();
    await item.locator("button.stop").click();
    await page.waitForTimeout(300);
    const stopped = await position(item);
    await page.waitForTimeout(600);
    assert.equal(await position(item), stopped);

    // A KVL module plays as the MOD module made from it, which is the source again.
    const demo = await heard(item, "source");
    await choose(page, [{ name: "demo.KVL", bytes: fixtures.demoKvl() }]);
    const kvlCard = page.locator("#results > li").last();
    assert.deepEqual(await playAndHear(kvlCard, "converted"), demo);
    assert.ok(await gave(page, kvlCard, programs.convert("kvl2mod", "demo.KVL", fixtures.demoKvl()).target));
    assert.deepEqual(errors, []);
    await context.close();
});

test("opened from disk, the page says why it cannot play and offers no Play", async () => {
    const { page, context, errors } = await openPage(browser, ways.disk, server);
    await choose(page, [{ name: "demo.mod", bytes: fixtures.demo() }]);
    assert.match(await page.textContent("#play-note"), /opened from disk.*web server/s);
    assert.ok(await page.isVisible("#play-note"));
    assert.equal(await page.locator("button.play").count(), 0);
    assert.equal(await page.locator("a.download").count(), 1);
    assert.deepEqual(errors, []);
    await context.close();
});

test("served, the page says nothing against playing", async () => {
    const { page, context } = await openPage(browser, ways.served, server);
    assert.equal(await page.isVisible("#play-note"), false);
    await context.close();
});
