// SPDX-License-Identifier: MIT
// The page for everyone, in each engine: axe-core finds no violation in any state the page can be
// in (before a file, with results and the table, a filter on, the pattern view and its legend
// open, playing, paused, and where it cannot play), in light and dark and at a phone's width;
// nothing is wider than the screen; every control of a card has a name of its own; the keyboard
// alone chooses, converts, downloads, plays and reads the pattern view, the focus always seen.
// A screenshot of each state and look goes to the build folder for a person to look at.
"use strict";
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { test } = require("node:test");
const { eachEngine, ways, openPage, where, cannotPlay } = require("./support/setup");
const { choose, card } = require("./support/page");
const fixtures = require("./support/fixtures");

const axeSource = fs.readFileSync(require.resolve("axe-core/axe.min.js"), "utf8");

// Every rule axe has for WCAG 2.1 A and AA and its best practices, on the whole page.
async function violations(tab) {
    if (!(await tab.evaluate(() => typeof window.axe === "object"))) {
        await tab.runScript(axeSource);
    }
    return tab.evaluate(async () => {
        const found = await axe.run(document, { resultTypes: ["violations"] });
        return found.violations.map((v) => `${v.id}: ${v.help} (${v.nodes.map((n) => n.target.join(" ")).join(", ")})`);
    });
}

const looks = [
    { name: "light", scheme: "light", width: 1100, height: 900 },
    { name: "dark", scheme: "dark", width: 1100, height: 900 },
    { name: "phone", scheme: "light", width: 390, height: 844 },
];

// The states of the page, one after another on one page, each a step on from the one before.
const states = [
    { name: "fresh", go: async () => {} },
    {
        name: "results",
        go: async (tab) => {
            const cases = fixtures.cases();
            await choose(tab, [{ name: "demo.mod", bytes: fixtures.demo() }, cases[2], cases[3], cases[4]]);
        },
    },
    { name: "refused-only", go: (tab) => tab.click('input[name="show"][value="refused"]') },
    {
        name: "pattern-view",
        go: async (tab) => {
            await tab.click('input[name="show"][value="all"]');
            await tab.click(`${card(0)} .listing summary`);
            await tab.waitFor(() => document.querySelector(".legend") !== null);
            await tab.click(`${card(0)} .legend summary`);
        },
    },
    {
        name: "playing",
        playing: true,
        go: async (tab) => {
            await tab.click(`${card(0)} button.play`);
            await tab.waitFor(() => Number(document.querySelector(".player")?.dataset.seconds) > 0.3, null, 20000, "the player");
        },
    },
    {
        name: "paused",
        playing: true,
        go: async (tab) => {
            await tab.click(`${card(0)} .switch button[data-what="round-trip"]`);
            await tab.click(`${card(0)} button.pause`);
        },
    },
];

// Why this engine cannot take `look` here, or null.
async function cannotLook(tab, look) {
    const width = await tab.evaluate(() => window.innerWidth);
    if (width > look.width + 20) {
        return `its window is ${width} px wide at the narrowest, not ${look.width}`;
    }
    return null;
}

eachEngine("accessibility", (run) => {
    for (const look of looks) {
        test(`axe finds no violation in any state, ${look.name}`, async (t) => {
            const tab = await openPage(await run.browser({ scheme: look.scheme }), ways.served, await run.start(), look);
            const narrow = await cannotLook(tab, look);
            if (narrow) {
                t.skip(`${run.engine.name}: ${narrow}`);
                await tab.close();
                return;
            }
            const scheme = await tab.evaluate(() => (matchMedia("(prefers-color-scheme: dark)").matches ? "dark" : "light"));
            if (scheme !== look.scheme) {
                t.skip(`${run.engine.name} here shows pages in ${scheme} colours only`);
                await tab.close();
                return;
            }
            const silent = cannotPlay(run.engine);
            fs.mkdirSync(where.shots, { recursive: true });
            for (const state of states) {
                if (state.playing && silent) {
                    t.diagnostic(`${state.name}: not shown, since ${silent}`);
                    continue;
                }
                await state.go(tab);
                assert.deepEqual(await violations(tab), [], state.name);
                // Nothing is wider than the screen.
                assert.ok(await tab.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth), `${state.name}: wider than the screen`);
                await tab.screenshot(path.join(where.shots, `${run.engine.id}-${state.name}-${look.name}.png`));
            }
            assert.deepEqual(await tab.allErrors(), []);
            await tab.close();
        });
    }

    test("axe finds no violation where the page cannot play, served elsewhere and opened from disk", async () => {
        const server = await run.start();
        const elsewhere = await openPage(await run.browser(), ways.served, server, { url: server.elsewhere });
        assert.equal(await elsewhere.evaluate(() => document.getElementById("play-note").hidden), false);
        await choose(elsewhere, [{ name: "demo.mod", bytes: fixtures.demo() }]);
        assert.deepEqual(await violations(elsewhere), []);
        await elsewhere.screenshot(path.join(where.shots, `${run.engine.id}-cannot-play-light.png`));
        await elsewhere.close();
        const disk = await openPage(await run.browser(), ways.disk, server);
        await choose(disk, [{ name: "demo.mod", bytes: fixtures.demo() }]);
        assert.deepEqual(await violations(disk), []);
        await disk.close();
    });

    test("each control of a card has a name of its own", async () => {
        const tab = await openPage(await run.browser(), ways.served, await run.start());
        const demo = fixtures.demo();
        await choose(tab, [{ name: "one.mod", bytes: demo }, { name: "two.mod", bytes: demo }]);
        const names = await tab.evaluate(() =>
            [...document.querySelectorAll("#results button, #results a, #results summary")].map((control) => control.textContent.replace(/\s+/g, " ").trim())
        );
        const repeated = names.filter((name, index) => names.indexOf(name) !== index);
        assert.deepEqual(repeated, []);
        assert.ok(names.includes("Play the original of one.mod") && names.includes("Play it converted back to MOD of two.mod"), names.join(" | "));
        assert.ok(names.includes("Show the pattern view of one.mod"), names.join(" | "));
        // A refusal says in words, not in colour alone, that the file was not converted.
        await choose(tab, [{ name: "notes.txt", bytes: Buffer.from("no module") }]);
        assert.match(await tab.evaluate(() => document.querySelector(".refused .problem").textContent), /^Not converted: notes\.txt: /);
        await tab.close();
    });

    // What has the focus, and whether it shows: an outline of at least 2 pixels.
    const focused = (tab) =>
        tab.evaluate(() => {
            const at = document.activeElement;
            const style = getComputedStyle(at);
            return {
                id: at.id,
                tag: at.tagName.toLowerCase(),
                text: at.textContent.replace(/\s+/g, " ").trim(),
                visible: style.outlineStyle !== "none" && parseFloat(style.outlineWidth) >= 2,
            };
        });

    test("the keyboard alone converts, downloads, plays and lists, the focus showing, the outcome announced", async (t) => {
        const tab = await openPage(await run.browser(), ways.served, await run.start());
        await tab.press("Tab");
        assert.deepEqual(await focused(tab), { id: "choose-files", tag: "button", text: "Choose files…", visible: true });
        // The chooser a key opens is the browser's own, which no driver answers: the file goes
        // to the input the button opens.
        await choose(tab, [{ name: "demo.mod", bytes: fixtures.demo() }]);
        assert.equal(await tab.evaluate(() => document.getElementById("announce").textContent), "demo.mod converted into demo.KVL.");
        assert.equal(await tab.evaluate(() => document.getElementById("announce").getAttribute("role")), "status");

        // On through every control to the download, the Play buttons and the pattern view.
        await tab.evaluate(() => document.getElementById("choose-files").focus());
        const reached = [];
        for (let i = 0; i < 30 && !reached.includes("Show the pattern view of demo.mod"); i += 1) {
            await tab.press("Tab");
            const now = await focused(tab);
            assert.ok(now.visible, `no visible focus on ${now.tag} "${now.text}"`);
            reached.push(now.text);
        }
        const wanted = ["Choose a folder…", "Download all as one zip", "Clear the list", "Download demo.KVL, 9,757 bytes", "Show the pattern view of demo.mod"];
        const silent = cannotPlay(run.engine);
        if (!silent) {
            wanted.push("Play the original of demo.mod", "Play it converted back to MOD of demo.mod");
        }
        for (const control of wanted) {
            assert.ok(reached.includes(control), `${control} not reached by Tab: ${reached.join(" | ")}`);
        }
        await tab.evaluate(() => document.querySelector("a.download").focus());
        await tab.press("Enter");
        await tab.waitFor(() => window.veldranWatch.downloads.length === 1);
        assert.equal(await tab.evaluate(() => window.veldranWatch.downloads[0].name), "demo.KVL");
        await tab.evaluate(() => document.querySelector(".listing summary").focus());
        await tab.press("Enter");
        await tab.waitFor(() => document.querySelector(".listing-head") !== null);
        assert.match(await tab.evaluate(() => document.querySelector(".listing-head").textContent), /^Title: {6}"veldran demo/);
        await tab.evaluate(() => document.querySelector(".pattern-select").focus());
        await tab.press("ArrowDown");
        await tab.waitFor(() => /\nPattern 1\n/.test(document.querySelector(".listing-pattern").textContent), null, 5000, "pattern 1 by the keyboard");
        if (silent) {
            t.diagnostic(`playing by keyboard not tried: ${silent}`);
        } else {
            await tab.evaluate(() => document.querySelector("button.play").focus());
            await tab.press("Enter");
            await tab.waitFor(() => !document.querySelector(".player").hidden, null, 20000, "the player by keyboard");
            await tab.evaluate(() => document.querySelector("button.pause").focus());
            await tab.press("Space");
            await tab.waitFor(() => /^Paused/.test(document.querySelector(".player-state").textContent));
        }
        assert.deepEqual(await tab.allErrors(), []);
        await tab.close();
    });
});
