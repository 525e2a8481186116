// SPDX-License-Identifier: MIT
// A collection at a glance, in each engine: over 80 files of every outcome, the table above the
// cards has a row for each (name, direction, result, losses in a word, size), sorts by each
// column both ways, and its filters show only the files not converted, those converted with
// losses, or those converted, cards and rows alike; two choices add up, and the status line
// counts all and names the refused; the zip is made without a task of the page's over 100 ms;
// and Clear gives the memory back (Chromium, which measures a page's memory).
"use strict";
const assert = require("node:assert/strict");
const { test } = require("node:test");
const { eachEngine, ways, openPage } = require("./support/setup");
const { choose, cards, table, downloadAll } = require("./support/page");
const fixtures = require("./support/fixtures");
const programs = require("./support/programs");
const { settledMemory } = require("./support/memory");

// A collection of `count` files, each outcome many times over: clean conversions both ways,
// conversions with losses, truncated sources and refusals, each under a name of its own.
function collection(count) {
    const demo = fixtures.demo();
    const kvl = fixtures.demoKvl();
    const cases = fixtures.cases();
    // A MOD with a set-panning effect, which the KVL module cannot keep: a loss.
    const panned = Buffer.from(demo);
    panned[1084 + 2] = (panned[1084 + 2] & 0xf0) | 0x8;
    const kinds = [
        (n) => ({ name: `song${n}.mod`, bytes: demo }),
        (n) => ({ name: `song${n}.KVL`, bytes: kvl }),
        (n) => ({ name: `panned${n}.mod`, bytes: panned }),
        (n) => ({ name: `cut${n}.mod`, bytes: cases.find((c) => c.name === "cut.mod").bytes }),
        (n) => ({ name: `notes${n}.txt`, bytes: cases.find((c) => c.name === "notes.txt").bytes }),
        (n) => ({ name: `crowded${n}.mod`, bytes: cases.find((c) => c.name === "crowded.mod").bytes }),
    ];
    return Array.from({ length: count }, (_, n) => kinds[n % kinds.length](String(n).padStart(2, "0")));
}

// What the programs make of each file: "refused", "warned" (truncated), "lossy" or "clean".
function outcomeOf(file) {
    const program = file.name.endsWith(".KVL") ? "kvl2mod" : "veldran";
    const ran = programs.convert(program, file.name, file.bytes);
    if (!ran.target) {
        return { outcome: "refused", losses: 0, direction: file.name.endsWith(".KVL") ? "KVL to MOD" : file.name.endsWith(".txt") ? "neither" : "MOD to KVL" };
    }
    const lines = programs.said(program, ran);
    const losses = lines.length - 1 - lines.findIndex((line) => line.includes(" -> "));
    const warned = /truncated/.test(lines[0]);
    return {
        outcome: warned ? "warned" : losses ? "lossy" : "clean",
        losses,
        direction: program === "veldran" ? "MOD to KVL" : "KVL to MOD",
    };
}

const Words = { clean: "converted", lossy: "converted", warned: "converted, source truncated", refused: "not converted" };

function lossWord({ outcome, losses }) {
    const kinds = losses ? `${losses} ${losses === 1 ? "kind" : "kinds"}` : "";
    return outcome === "refused" ? "–" : outcome === "warned" ? (kinds ? `truncated, ${kinds}` : "truncated") : kinds || "none";
}

const MB = 1024 * 1024;
const mb = (bytes) => `${(bytes / MB).toFixed(1)} MB`;

async function show(tab, filter) {
    await tab.click(`input[name="show"][value="${filter}"]`);
}

eachEngine("the collection", (run) => {
    test("over 80 files, the table has every file, sorts, and filters the cards with it; choices add up", async () => {
        const tab = await openPage(await run.browser(), ways.served, await run.start());
        const files = collection(84);
        const first = files.slice(0, 40);
        const second = files.slice(40);
        await choose(tab, first);
        assert.match(await tab.evaluate(() => document.getElementById("announce").textContent), /^40 files: /);
        await choose(tab, second);
        const outcomes = files.map(outcomeOf);
        const refused = files.filter((_, i) => outcomes[i].outcome === "refused").map((file) => file.name);
        assert.ok(refused.length > 5 && outcomes.some((o) => o.outcome === "lossy") && outcomes.some((o) => o.outcome === "warned"));

        // The status line counts both choices, and names the refused (the first five, then how many more).
        const converted = files.length - refused.length;
        const warned = outcomes.filter((o) => o.outcome === "warned").length;
        assert.equal(
            await tab.evaluate(() => document.getElementById("announce").textContent),
            `84 files: ${converted} converted, ${warned} of them from a truncated source, ${refused.length} not converted (${refused.slice(0, 5).join(", ")} and ${refused.length - 5} more).`
        );
        assert.equal((await cards(tab)).length, 84);

        // A row for each file, in the order chosen, with what the programs say of it.
        const want = files.map((file, i) => [file.name, outcomes[i].direction, Words[outcomes[i].outcome], lossWord(outcomes[i])]);
        const rows = await table(tab);
        assert.deepEqual(rows.map((row) => row.slice(0, 4)), want);
        assert.deepEqual(rows.map((row) => row[4]), files.map((file) => (file.bytes.length < 1024 ? `${file.bytes.length} bytes` : `${(file.bytes.length / 1024).toFixed(1)} KB`)));

        // Sorted by size, both ways; by name.
        await tab.click('#files th button[data-sort="size"]');
        const bySize = (await table(tab)).map((row) => row[0]);
        const sizeOf = new Map(files.map((file) => [file.name, file.bytes.length]));
        assert.deepEqual(bySize, [...bySize].sort((a, b) => sizeOf.get(a) - sizeOf.get(b) || files.findIndex((f) => f.name === a) - files.findIndex((f) => f.name === b)));
        assert.equal(await tab.evaluate(() => document.querySelector('#files th:has(button[data-sort="size"])').getAttribute("aria-sort")), "ascending");
        await tab.click('#files th button[data-sort="size"]');
        assert.deepEqual((await table(tab)).map((row) => sizeOf.get(row[0])), bySize.map((name) => sizeOf.get(name)).reverse());
        assert.equal(await tab.evaluate(() => document.querySelector('#files th:has(button[data-sort="size"])').getAttribute("aria-sort")), "descending");
        await tab.click('#files th button[data-sort="name"]');
        assert.deepEqual((await table(tab)).map((row) => row[0]), files.map((file) => file.name).sort());

        // Each filter shows its files, in the table and in the cards alike, and counts them.
        const expectShown = {
            refused: (o) => o.outcome === "refused",
            lossy: (o) => o.outcome === "lossy" || o.outcome === "warned",
            converted: (o) => o.outcome !== "refused",
            all: () => true,
        };
        for (const [filter, wanted] of Object.entries(expectShown)) {
            await show(tab, filter);
            const names = files.filter((_, i) => wanted(outcomes[i])).map((file) => file.name);
            assert.deepEqual((await table(tab)).map((row) => row[0]), [...names].sort(), filter);
            const shownCards = (await cards(tab)).filter((c) => !c.hidden).map((c) => c.path);
            assert.deepEqual(shownCards, names, `${filter}: the cards`);
            const count = await tab.evaluate((f) => document.querySelector(`[data-count="${f}"]`).textContent, filter);
            assert.equal(count, `(${names.length})`);
        }

        // A name in the table leads to its card.
        await show(tab, "refused");
        await tab.click("#files tbody tr:not([hidden]) a");
        assert.equal(await tab.evaluate(() => document.activeElement.closest("li")?.querySelector("h3").firstChild.textContent), refused.sort()[0]);
        assert.deepEqual(await tab.allErrors(), []);
        await tab.close();
    });

    test("the zip of 84 files is made with no task of the page over 100 ms, with a progress bar", async (t) => {
        const tab = await openPage(await run.browser(), ways.served, await run.start());
        const supported = await tab.evaluate(() => PerformanceObserver.supportedEntryTypes?.includes("longtask") ?? false);
        const files = collection(84).filter((file) => !/notes|crowded/.test(file.name));
        const bigger = fixtures.modules();
        await choose(tab, [...files, ...bigger]);
        await tab.evaluate(() => {
            window.veldranLongTasks = [];
            window.veldranBar = [];
            if (PerformanceObserver.supportedEntryTypes?.includes("longtask")) {
                new PerformanceObserver((list) => window.veldranLongTasks.push(...list.getEntries().map((e) => e.duration))).observe({ type: "longtask" });
            }
            // And, in any engine, the longest a task of the page's kept a timer of 5 ms waiting.
            window.veldranBeat = { last: performance.now(), longest: 0, on: true };
            const beat = () => {
                const watched = window.veldranBeat;
                const now = performance.now();
                watched.longest = Math.max(watched.longest, now - watched.last);
                watched.last = now;
                const bar = document.getElementById("zip-bar");
                if (!document.getElementById("zip-progress").hidden) {
                    window.veldranBar.push(bar.value);
                }
                if (watched.on) {
                    setTimeout(beat, 5);
                }
            };
            setTimeout(beat, 5);
        });
        const zip = await downloadAll(tab);
        const measured = await tab.evaluate(() => {
            window.veldranBeat.on = false;
            return { longTasks: window.veldranLongTasks, longestWait: window.veldranBeat.longest, bar: window.veldranBar };
        });
        assert.equal(zip.entries.size, files.length + bigger.length);
        assert.ok(measured.bar.length > 0, "the progress bar was never shown");
        t.diagnostic(`the longest wait of a 5 ms timer while zipping: ${measured.longestWait.toFixed(0)} ms`);
        if (supported) {
            assert.deepEqual(measured.longTasks.filter((ms) => ms > 100), [], "long tasks while zipping");
        } else {
            // A timer's own lateness comes on top of the task that held it up.
            t.diagnostic(`${run.engine.name} reports no long tasks: a timer's waits are checked instead`);
            assert.ok(measured.longestWait < 110, `a timer waited ${measured.longestWait.toFixed(0)} ms while zipping`);
        }
        await tab.close();
    });

    test("Clear gives the memory back: within 50 MB of where it started after converting a 150 MB file", async (t) => {
        if (run.engine.id !== "chromium") {
            t.skip(`${run.engine.name}'s driver cannot tell which of its processes holds the page's memory`);
            return;
        }
        const tab = await openPage(await run.browser(), ways.served, await run.start());
        const used = () => settledMemory(tab);
        const fresh = await used();
        // A module with 146 MB after its end, which the conversion reads past.
        const large = fixtures.largeModule();
        const huge = Buffer.concat([large, Buffer.alloc(150 * MB - large.length)]);
        await choose(tab, [{ name: "huge.mod", bytes: huge }]);
        assert.equal((await cards(tab))[0].outcome, "converted");
        const full = await used();
        await tab.click("#clear");
        await tab.waitFor(() => document.getElementById("announce").textContent === "The list is cleared.");
        const cleared = await used();
        t.diagnostic(`renderers' memory: fresh ${mb(fresh)}, with the file ${mb(full)}, cleared ${mb(cleared)}`);
        assert.ok(full - fresh > 150 * MB, "the file did not take the memory it should: the measure measures nothing");
        assert.ok(cleared - fresh < 50 * MB, `after Clear the page holds ${mb(cleared - fresh)} more than fresh`);
        await tab.close();
    });
});
