// SPDX-License-Identifier: MIT
// The page's figures in headless Chromium, for bench/web: the conversion of one module inside the
// page both ways, as the page does it (the bytes copied into the instance, the call, the result
// copied out, all freed) and the library's call alone; the time from opening the page to ready;
// the size of what it loads before Play, each file and gzipped (zlib level 9); and the memory of
// the page (its renderer's, Chromium's own count) fresh, with a 150 MB file converted (the MOD
// module given and 146 MB after its end), and after Clear.
//   node bench/page_bench.js MOD_FILE KVL_FILE  ->  one "name value" line per figure
"use strict";
const fs = require("node:fs");
const path = require("node:path");
const zlib = require("node:zlib");
const { serve, ways, openPage, where } = require("../tests/support/setup");
const engines = require("../tests/support/engines");
const { choose } = require("../tests/support/page");
const { settledMemory } = require("../tests/support/memory");

const [modFile, kvlFile] = process.argv.slice(2);
const Rounds = 21;
const CallsPerRound = 50;
const Opens = 15;

// Microseconds of one conversion in the page, the median of rounds of many: the page's whole
// conversion (converter.js: the bytes copied in, the module written into memory the page keeps,
// which the bench then frees), the same with the module copied out into an array of its own,
// and the C interface's call alone on bytes already inside, into memory of the result's own.
function timeInPage(tab, bytes, direction) {
    return tab.evaluate(
        async ({ data, direction, rounds, calls }) => {
            const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
            const median = (values) => values.sort((a, b) => a - b)[values.length >> 1];
            const library = await VeldranConverter.load();
            const timed = (copyOut) => {
                const times = [];
                for (let round = 0; round < rounds; round += 1) {
                    const started = performance.now();
                    for (let call = 0; call < calls; call += 1) {
                        const made = library.convert(bytes, direction);
                        if (made.status !== 0) {
                            throw new Error("the conversion failed");
                        }
                        if (copyOut) {
                            made.bytes.copy();
                        }
                        made.bytes.free();
                    }
                    times.push(((performance.now() - started) * 1000) / calls);
                }
                return median(times);
            };
            const whole = timed(false);
            const copiedOut = timed(true);
            const core = await VeldranCore();
            const convert = direction === "modToKvl" ? core._veldran_mod_to_kvl : core._veldran_kvl_to_mod;
            const source = core._malloc(bytes.length);
            const slot = core._malloc(4);
            core.HEAPU8.set(bytes, source);
            const alone = [];
            for (let round = 0; round < rounds; round += 1) {
                const started = performance.now();
                for (let call = 0; call < calls; call += 1) {
                    if (convert(source, bytes.length, 0, slot) !== 0) {
                        throw new Error("the call failed");
                    }
                    core._veldran_result_free(new Uint32Array(core.HEAPU8.buffer, slot, 1)[0]);
                }
                alone.push(((performance.now() - started) * 1000) / calls);
            }
            return { whole, copiedOut, alone: median(alone) };
        },
        { data: bytes.toString("base64"), direction, rounds: Rounds, calls: CallsPerRound }
    );
}

async function main() {
    const chromium = engines.chosen().find((engine) => engine.id === "chromium");
    const server = await serve(where.page);
    const browser = await chromium.launch({ proxy: server.url });
    const stop = async () => {
        await browser.close();
        await server.close();
    };
    try {
        const tab = await openPage(browser, ways.served, server);
        for (const [file, direction, name] of [
            [modFile, "modToKvl", "mod_to_kvl"],
            [kvlFile, "kvlToMod", "kvl_to_mod"],
        ]) {
            const measured = await timeInPage(tab, fs.readFileSync(file), direction);
            console.log(`page_${name}_us ${measured.whole.toFixed(1)}`);
            console.log(`copied_out_${name}_us ${measured.copiedOut.toFixed(1)}`);
            console.log(`call_${name}_us ${measured.alone.toFixed(1)}`);
        }
        await tab.close();

        // From the start of navigation to the converter's being ready, each time in a new
        // context (nothing cached), served and from disk.
        for (const way of [ways.served, ways.disk]) {
            const times = [];
            for (let open = 0; open < Opens; open += 1) {
                const opened = await openPage(browser, way, server);
                times.push(await opened.evaluate(() => performance.getEntriesByName("veldran-ready")[0].startTime));
                await opened.close();
            }
            times.sort((a, b) => a - b);
            console.log(`ready_${way === ways.served ? "served" : "disk"}_ms ${times[times.length >> 1].toFixed(1)}`);
        }

        // The page's memory before, with and after a 150 MB file.
        const MB = 1024 * 1024;
        const mod = fs.readFileSync(modFile);
        const memoryTab = await openPage(browser, ways.served, server);
        const fresh = await settledMemory(memoryTab);
        await choose(memoryTab, [{ name: "huge.mod", bytes: Buffer.concat([mod, Buffer.alloc(150 * MB - mod.length)]) }]);
        const full = await settledMemory(memoryTab);
        await memoryTab.click("#clear");
        await memoryTab.waitFor(() => document.getElementById("announce").textContent === "The list is cleared.");
        const cleared = await settledMemory(memoryTab);
        await memoryTab.close();
        console.log(`memory_fresh_mb ${(fresh / MB).toFixed(1)}`);
        console.log(`memory_full_mb ${(full / MB).toFixed(1)}`);
        console.log(`memory_cleared_mb ${(cleared / MB).toFixed(1)}`);

        // What the served page loads before Play, as the server saw it.
        const first = server.seen.length;
        const opened = await openPage(browser, ways.served, server);
        await opened.close();
        let raw = 0;
        let gzipped = 0;
        for (const url of server.seen.slice(first)) {
            const name = new URL(url).pathname.replace(/\/$/, "/index.html");
            const bytes = fs.readFileSync(path.join(where.page, name));
            const packed = zlib.gzipSync(bytes, { level: 9 }).length;
            raw += bytes.length;
            gzipped += packed;
            console.log(`loaded ${name} ${bytes.length} ${packed}`);
        }
        console.log(`before_play_bytes ${raw}`);
        console.log(`before_play_gzip_bytes ${gzipped}`);
        const single = fs.readFileSync(where.singleFile);
        console.log(`single_file_bytes ${single.length}`);
        console.log(`single_file_gzip_bytes ${zlib.gzipSync(single, { level: 9 }).length}`);
    } finally {
        await stop();
    }
}

main().catch((error) => {
    console.error(error);
    process.exit(1);
});
