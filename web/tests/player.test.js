// SPDX-License-Identifier: MIT
// Listening, in each engine that can play here: the player is loaded on the first Play only; it
// reports the same title, duration and number of orders for the module converted back to MOD as
// for the original; one card plays at a time, and the others go back to Play; pause and resume,
// the position bar that seeks, the switch between the original and the one converted back at the
// same moment of the song, the row being played marked in the pattern view; and a live region
// that speaks when the sound starts, pauses, stops and ends, and at no other time. Played from
// the one file opened from disk as well as served. Where the page is no secure context, it says
// before any Play that it cannot play, and converts all the same.
"use strict";
const assert = require("node:assert/strict");
const crypto = require("node:crypto");
const { test } = require("node:test");
const { eachEngine, ways, openPage, cannotPlay } = require("./support/setup");
const { choose, cards, card } = require("./support/page");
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

// The player of card `index` as the page shows it: whether it is shown, where it is, what it
// plays, what its state line says, and what the player said of each module.
const playerOf = (tab, index) =>
    tab.evaluate((selector) => {
        const item = document.querySelector(selector);
        const panel = item.querySelector(".player");
        return {
            shown: Boolean(panel && !panel.hidden),
            seconds: Number(panel?.dataset.seconds ?? -1),
            everyone: (panel?.dataset.everyone || "").split(" ").filter(Boolean).map(Number),
            pattern: Number(panel?.dataset.pattern ?? -1),
            row: Number(panel?.dataset.row ?? -1),
            chosen: panel?.dataset.chosen ?? null,
            sha256: panel?.dataset.sha256 ?? null,
            state: item.querySelector(".player-state")?.textContent ?? null,
            heard: Object.fromEntries(
                [...item.querySelectorAll(".heard li")].map((li) => [
                    li.dataset.what,
                    { title: li.dataset.title, duration: Number(li.dataset.duration), orders: Number(li.dataset.orders) },
                ])
            ),
        };
    }, card(index));

// Until card `index` plays and has passed `seconds`.
const playingPast = (tab, index, seconds) =>
    tab.waitFor(
        ({ selector, past }) => Number(document.querySelector(`${selector} .player`)?.dataset.seconds) > past,
        { selector: card(index), past: seconds },
        20000,
        `card ${index} playing past ${seconds} s`
    );

async function play(tab, index, what) {
    await tab.click(`${card(index)} button.play[data-what="${what}"]`);
    await tab.waitFor(
        ({ selector, w }) => {
            const panel = document.querySelector(`${selector} .player`);
            return panel && !panel.hidden && panel.dataset.chosen === w && document.querySelector(`${selector} .heard li`) !== null;
        },
        { selector: card(index), w: what },
        20000,
        `card ${index} playing ${what}`
    );
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// What the players' live regions said, in order.
const said = (tab) =>
    tab.evaluate(() => window.veldranWatch.said.filter((line) => line.region.includes("player-state")).map((line) => line.text));

eachEngine("the player", (run) => {
    const skipIfSilent = (t) => {
        const why = cannotPlay(run.engine);
        if (why) {
            t.skip(why);
        }
        return why;
    };

    test("the one converted back sounds as long as the original, and the sound moves on", async (t) => {
        if (skipIfSilent(t)) {
            return;
        }
        const tab = await openPage(await run.browser(), ways.served, await run.start());
        const mods = fixtures.modules();
        await choose(tab, mods);
        assert.equal(await tab.evaluate(() => typeof self.VeldranPlayerWorklet), "undefined", "the player was loaded before Play");
        const shown = await cards(tab);
        let compared = 0;
        for (const [index, shownCard] of shown.entries()) {
            // What the conversion reports as lost may change how the song plays; the rest must not.
            if (shownCard.noLoss === null) {
                continue;
            }
            await play(tab, index, "source");
            const heard = await playerOf(tab, index);
            assert.equal(heard.sha256, `${sha256(mods[index].bytes)} ${sha256(roundTrip(mods[index]))}`, shownCard.path);
            assert.ok(heard.heard.source.duration > 0 && heard.heard.source.orders > 0, JSON.stringify(heard.heard));
            assert.deepEqual(heard.heard["round-trip"], heard.heard.source, shownCard.path);
            compared += 1;
        }
        assert.ok(compared >= 1, "no module without loss to compare");

        // The sound moves on; stopped, it moves no more, and the card offers Play again.
        await play(tab, 0, "source");
        await playingPast(tab, 0, 0.5);
        const first = (await playerOf(tab, 0)).seconds;
        await sleep(600);
        assert.ok((await playerOf(tab, 0)).seconds > first, "playback does not advance");
        await tab.click(`${card(0)} button.stop`);
        assert.equal((await playerOf(tab, 0)).shown, false);

        // A KVL module plays as the MOD module made from it, which is the original again.
        const demo = (await playerOf(tab, 0)).heard.source;
        await choose(tab, [{ name: "demo.KVL", bytes: fixtures.demoKvl() }]);
        await play(tab, mods.length, "converted");
        const kvlPlayed = await playerOf(tab, mods.length);
        assert.deepEqual(kvlPlayed.heard.converted, demo);
        assert.equal(kvlPlayed.sha256, sha256(programs.convert("kvl2mod", "demo.KVL", fixtures.demoKvl()).target));
        assert.deepEqual(await tab.allErrors(), []);
        await tab.close();
    });

    test("one card plays at a time: another's Play takes the sound and the first goes back to Play", async (t) => {
        if (skipIfSilent(t)) {
            return;
        }
        const tab = await openPage(await run.browser(), ways.served, await run.start());
        const demo = fixtures.demo();
        await choose(tab, ["one.mod", "two.mod", "three.mod"].map((name) => ({ name, bytes: demo })));
        const shownPlayers = () => tab.evaluate(() => [...document.querySelectorAll("#results > li")].map((item) => !item.querySelector(".player").hidden));
        for (const index of [0, 1, 2, 0]) {
            await play(tab, index, "source");
            assert.deepEqual(await shownPlayers(), [0, 1, 2].map((i) => i === index), `after Play on card ${index}`);
            // The others say nothing of playing, and have no Stop or Pause to press.
            for (const other of [0, 1, 2].filter((i) => i !== index)) {
                const state = await playerOf(tab, other);
                assert.ok(!/Playing|Paused/.test(state.state), `card ${other} says "${state.state}"`);
            }
        }
        await tab.click(`${card(0)} button.stop`);
        assert.deepEqual(await shownPlayers(), [false, false, false]);
        assert.equal((await playerOf(tab, 0)).state, "Stopped.");
        await tab.close();
    });

    test("pause, resume, seek and the switch between the original and the one converted back", async (t) => {
        if (skipIfSilent(t)) {
            return;
        }
        const tab = await openPage(await run.browser(), ways.served, await run.start());
        await choose(tab, [{ name: "demo.mod", bytes: fixtures.demo() }]);
        await tab.click(`${card(0)} .listing summary`);
        await play(tab, 0, "source");
        await playingPast(tab, 0, 1);

        // Paused, the position stands; resumed, it moves on.
        await tab.click(`${card(0)} button.pause`);
        await sleep(200);
        const paused = (await playerOf(tab, 0)).seconds;
        await sleep(500);
        assert.equal((await playerOf(tab, 0)).seconds, paused, "the position moves while paused");
        assert.match((await playerOf(tab, 0)).state, /^Paused at 0:0\d\.$/);
        await tab.click(`${card(0)} button.pause`);
        await playingPast(tab, 0, paused + 0.3);

        // The bar seeks: to 20 s, and the song is there at once.
        await tab.evaluate((selector) => {
            const bar = document.querySelector(`${selector} .seek`);
            bar.value = "20";
            bar.dispatchEvent(new Event("input", { bubbles: true }));
        }, card(0));
        await tab.waitFor((selector) => {
            const seconds = Number(document.querySelector(`${selector} .player`).dataset.seconds);
            return seconds >= 19.9 && seconds < 21;
        }, card(0), 5000, "the seek to 20 s");

        // The switch: the other module is heard from the same moment, within 50 ms.
        for (const what of ["round-trip", "source", "round-trip"]) {
            const before = (await playerOf(tab, 0)).seconds;
            await tab.click(`${card(0)} .switch button[data-what="${what}"]`);
            await tab.waitFor(
                ({ selector, w }) => document.querySelector(`${selector} .player`).dataset.chosen === w,
                { selector: card(0), w: what }
            );
            const after = await playerOf(tab, 0);
            assert.equal(after.everyone.length, 2);
            assert.ok(Math.abs(after.everyone[0] - after.everyone[1]) <= 0.05, `the two are apart: ${after.everyone}`);
            assert.ok(after.seconds >= before && after.seconds < before + 2, `switched from ${before} s to ${after.seconds} s`);
            const pressed = await tab.evaluate(
                (selector) => [...document.querySelectorAll(`${selector} .switch button`)].map((b) => b.getAttribute("aria-pressed")),
                card(0)
            );
            assert.deepEqual(pressed, what === "source" ? ["true", "false"] : ["false", "true"]);
        }

        // The pattern view marks the row being played, in the pattern being played.
        await tab.waitFor((selector) => {
            const panel = document.querySelector(`${selector} .player`);
            const marked = document.querySelector(`${selector} .listing-pattern .playing`);
            const select = document.querySelector(`${selector} .pattern-select`);
            return marked && select.value === panel.dataset.pattern && Number(/^ *(\d+)/.exec(marked.textContent)[1]) === Number(panel.dataset.row);
        }, card(0), 5000, "the playing row marked");
        assert.equal(await tab.evaluate((selector) => document.querySelectorAll(`${selector} .listing-pattern .playing`).length, card(0)), 1);
        assert.deepEqual(await tab.allErrors(), []);
        await tab.close();
    });

    test("the live region speaks when the sound starts, pauses, stops and ends, and only then", async (t) => {
        if (skipIfSilent(t)) {
            return;
        }
        const tab = await openPage(await run.browser(), ways.served, await run.start());
        await choose(tab, [{ name: "demo.mod", bytes: fixtures.demo() }]);
        await play(tab, 0, "source");
        await playingPast(tab, 0, 1);
        await tab.click(`${card(0)} button.pause`);
        await sleep(300);
        await tab.click(`${card(0)} button.pause`);
        await sleep(300);
        await tab.click(`${card(0)} .switch button[data-what="round-trip"]`);
        await sleep(300);
        await tab.click(`${card(0)} button.stop`);
        await play(tab, 0, "round-trip");
        const duration = (await playerOf(tab, 0)).heard["round-trip"].duration;
        await tab.evaluate(({ selector, to }) => {
            const bar = document.querySelector(`${selector} .seek`);
            bar.value = String(to);
            bar.dispatchEvent(new Event("input", { bubbles: true }));
        }, { selector: card(0), to: duration - 0.5 });
        await tab.waitFor(() => /to its end/.test(document.querySelector(".player-state").textContent), null, 10000, "the end");
        const words = await said(tab);
        assert.deepEqual(
            words.map((line) => line.replace(/\d:\d\d/, "M:SS")),
            [
                "Playing the original of demo.mod.",
                "Paused at M:SS.",
                "Playing the original of demo.mod.",
                "Stopped.",
                "Playing the one converted back to MOD of demo.mod.",
                "Played the one converted back to MOD of demo.mod to its end.",
            ]
        );
        await tab.close();
    });

    test("opened from disk as one file, the page plays and switches", async (t) => {
        if (skipIfSilent(t)) {
            return;
        }
        const tab = await openPage(await run.browser(), ways.disk, await run.start());
        assert.equal(await tab.evaluate(() => document.getElementById("play-note").hidden), true);
        await choose(tab, [{ name: "demo.mod", bytes: fixtures.demo() }]);
        await play(tab, 0, "source");
        await playingPast(tab, 0, 0.5);
        await tab.click(`${card(0)} .switch button[data-what="round-trip"]`);
        await tab.waitFor((selector) => document.querySelector(`${selector} .player`).dataset.chosen === "round-trip", card(0));
        await playingPast(tab, 0, 1);
        assert.deepEqual(await tab.allErrors(), []);
        await tab.close();
    });

    test("where the page is no secure context, it says so before any Play, and converts", async () => {
        const server = await run.start();
        const tab = await openPage(await run.browser(), ways.served, server, { url: server.elsewhere });
        assert.equal(await tab.evaluate(() => isSecureContext), false);
        const note = await tab.evaluate(() => !document.getElementById("play-note").hidden && document.getElementById("play-note").textContent);
        assert.match(note, /^Playing is not possible here: .*plain http:\/\/.* Converting, listing and downloading work as they are\.$/s);
        await choose(tab, [{ name: "demo.mod", bytes: fixtures.demo() }]);
        assert.equal(await tab.evaluate(() => document.querySelectorAll("button.play").length), 0);
        assert.equal((await cards(tab))[0].download, "demo.KVL");
        await tab.close();
    });

    test("where the browser has no AudioWorklet, the page says so before any Play, and converts", async (t) => {
        if (!run.engine.runsScriptsBefore) {
            t.skip(`${run.engine.name}'s driver runs no script before the page's own, to take the AudioWorklet away`);
            return;
        }
        const tab = await openPage(await run.browser(), ways.served, await run.start(), {
            before: () => {
                delete window.AudioWorkletNode;
            },
        });
        assert.match(
            await tab.evaluate(() => !document.getElementById("play-note").hidden && document.getElementById("play-note").textContent),
            /^Playing is not possible in this browser: it has no AudioWorklet/
        );
        await choose(tab, [{ name: "demo.mod", bytes: fixtures.demo() }]);
        assert.equal(await tab.evaluate(() => document.querySelectorAll("button.play").length), 0);
        assert.equal((await cards(tab))[0].download, "demo.KVL");
        await tab.close();
    });
});
