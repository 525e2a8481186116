// SPDX-License-Identifier: MIT
// Every file through the page, both ways, served and opened from disk, in each engine: chosen,
// dropped and in a folder. Each download and each entry of the zip must be the very bytes the
// programs write, under the names they give, and the page must say what their verbose runs say.
"use strict";
const assert = require("node:assert/strict");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { test } = require("node:test");
const { eachEngine, ways, openPage, realModules } = require("./support/setup");
const { choose, drop, cards, downloadOfCard, downloadAll } = require("./support/page");
const fixtures = require("./support/fixtures");
const programs = require("./support/programs");

// What the page must show and give for `file`, by the program of its direction.
function expected(program, file) {
    const ran = programs.convert(program, file.name, file.bytes);
    assert.equal(ran.code, 0, `${program} ${file.name}: ${ran.stdout}${ran.stderr}`);
    const lines = programs.said(program, ran);
    const report = lines.findIndex((line) => line.includes(" -> "));
    return {
        targetName: ran.targetName,
        target: ran.target,
        summary: lines[report],
        losses: lines.slice(report + 1).map((line) => line.trim()),
        warning: lines.slice(0, report).join("\n") || null,
    };
}

// The page's cards from `first` on against the programs, one by one, downloads included.
async function checkCards(tab, files, program, first) {
    const shown = (await cards(tab)).slice(first);
    assert.equal(shown.length, files.length);
    const made = [];
    for (const [index, file] of files.entries()) {
        const want = expected(program, file);
        const card = shown[index];
        assert.equal(card.problem, null, `${file.name}: ${card.problem}`);
        assert.equal(card.summary, want.summary);
        assert.deepEqual(card.losses, want.losses);
        assert.equal(card.noLoss !== null, want.losses.length === 0);
        assert.equal(card.warning, want.warning && `${file.name}: ${want.warning}`);
        const got = await downloadOfCard(tab, first + index);
        assert.equal(got.name, want.targetName);
        assert.ok(got.bytes.equals(want.target), `${file.name}: the download differs from ${program}'s ${want.targetName}`);
        made.push({ name: want.targetName, bytes: want.target });
    }
    return made;
}

// The zip's entries: each target under its name, a second of one name numbered.
function zipNames(targets) {
    const names = [];
    for (const { name } of targets) {
        let entry = name;
        for (let n = 2; names.includes(entry); n += 1) {
            entry = name.replace(/(\.[^.]*)$/, ` (${n})$1`);
        }
        names.push(entry);
    }
    return names;
}

async function checkZip(tab, targets) {
    const zip = await downloadAll(tab);
    assert.equal(zip.name, "veldran-converted.zip");
    const names = zipNames(targets);
    assert.deepEqual([...zip.entries.keys()].sort(), [...names].sort());
    for (const [index, name] of names.entries()) {
        assert.ok(zip.entries.get(name).equals(targets[index].bytes), `zip entry ${name} differs`);
    }
}

test("the real modules are there when VELDRAN_MODULES names them", (t) => {
    if (!process.env.VELDRAN_MODULES) {
        t.skip("VELDRAN_MODULES names no folder: only the demo module is converted");
        return;
    }
    assert.ok(realModules().length > 0, `no module in ${process.env.VELDRAN_MODULES}`);
});

eachEngine("conversions", (run) => {
    for (const way of Object.values(ways)) {
        test(`chosen modules convert both ways into the programs' bytes, one by one and zipped, the page ${way.name}`, async () => {
            const tab = await openPage(await run.browser(), way, await run.start());
            // The demo twice, so that two targets of one name go into the zip.
            const mods = [...fixtures.modules(), { name: "demo.mod", bytes: fixtures.demo() }];
            await choose(tab, mods);
            const kvls = await checkCards(tab, mods, "veldran", 0);
            await choose(tab, kvls);
            const back = await checkCards(tab, kvls, "kvl2mod", mods.length);
            await checkZip(tab, [...kvls, ...back]);
            assert.deepEqual(await tab.allErrors(), []);
            await tab.close();
        });
    }

    test("dropped modules convert as chosen ones do", async () => {
        const tab = await openPage(await run.browser(), ways.served, await run.start());
        const mods = fixtures.modules();
        await drop(tab, mods);
        const kvls = await checkCards(tab, mods, "veldran", 0);
        await drop(tab, kvls.slice(0, 1));
        await checkCards(tab, kvls.slice(0, 1), "kvl2mod", mods.length);
        assert.deepEqual(await tab.allErrors(), []);
        await tab.close();
    });

    test("Amiga names take the name after mod., in downloads and in the zip, as the programs give it", async () => {
        const tab = await openPage(await run.browser(), ways.served, await run.start());
        const demo = fixtures.demo();
        const mods = [
            { name: "mod.axelf", bytes: demo },
            { name: "axelf.mod", bytes: demo },
            { name: "MOD.Popcorn", bytes: demo },
        ];
        await choose(tab, mods);
        const kvls = await checkCards(tab, mods, "veldran", 0);
        assert.deepEqual(kvls.map((kvl) => kvl.name), ["axelf.KVL", "axelf.KVL", "Popcorn.KVL"]);
        await choose(tab, kvls.slice(2));
        const back = await checkCards(tab, kvls.slice(2), "kvl2mod", mods.length);
        assert.deepEqual(back.map((mod) => mod.name), ["Popcorn.MOD"]);
        // Two of one name in the zip: the second numbered, as kvl2mod numbers a name that is taken.
        await checkZip(tab, [...kvls, ...back]);
        assert.deepEqual(await tab.allErrors(), []);
        await tab.close();
    });

    test("a chosen folder keeps its folders in the zip, and names follow the programs' rule", async (t) => {
        if (run.engine.id !== "chromium") {
            // Only Chromium's driver hands a folder to a folder input; elsewhere the test would
            // have to make the files' relative paths up itself, which tests nothing of the page.
            t.skip(`${run.engine.name}'s driver cannot choose a folder in a folder input`);
            return;
        }
        const folder = fs.mkdtempSync(path.join(os.tmpdir(), "veldran-folder-"));
        try {
            const demo = fixtures.demo();
            // Names as the programs take them: the extension replaced from the last "." on, added
            // when there is none, mod.NAME giving NAME.
            const files = ["tunes/Song.Mod", "tunes/old/a.b.mod", "tunes/old/mod.title", "tunes/.mod", "tunes/SONG", "tunes/v1.2/SONG"];
            for (const file of files) {
                fs.mkdirSync(path.join(folder, path.dirname(file)), { recursive: true });
                fs.writeFileSync(path.join(folder, file), demo);
            }
            const tab = await openPage(await run.browser(), ways.served, await run.start());
            await tab.native.page.evaluate(() => {
                document.getElementById("folder-input").hidden = false;
            });
            const input = await tab.native.page.$("#folder-input");
            // The DevTools protocol takes a folder for a folder input as the browser's own chooser does.
            await input.uploadFile(path.join(folder, "tunes"));
            await tab.waitFor((n) => document.querySelectorAll("#results > li").length >= n && document.getElementById("progress").hidden, files.length);
            const zip = await downloadAll(tab);
            const want = files.map((file) => {
                const ran = programs.convert("veldran", path.basename(file), demo);
                return { entry: path.join(path.dirname(file), ran.targetName), bytes: ran.target };
            });
            assert.deepEqual([...zip.entries.keys()].sort(), want.map((w) => w.entry).sort());
            for (const { entry, bytes } of want) {
                assert.ok(zip.entries.get(entry).equals(bytes), entry);
            }
            assert.deepEqual(await tab.allErrors(), []);
            await tab.close();
        } finally {
            fs.rmSync(folder, { recursive: true, force: true });
        }
    });
});
