// SPDX-License-Identifier: MIT
// The page's figures in headless Chromium, for bench/web: the conversion of one module inside the
// page both ways, as the page does it (the bytes copied into the instance, the call, the result
// copied out, all freed) and the library's call alone; the time from opening the page to ready;
// and the size of what it loads before Play, each file and gzipped (zlib level 9).
//   node bench/page_bench.js MOD_FILE KVL_FILE  ->  one "name value" line per figure
"use strict";
const fs = require("node:fs");
const path = require("node:path");
const zlib = require("node:zlib");
const { start, ways, openPage, where } = require("../tests/support/setup");

const [modFile, kvlFile] = process.argv.slice(2);
const Rounds = 21;
const CallsPerRound = 50;
const Opens = 15;

// Microseconds of one conversion in the page, the median of rounds of many: the page's whole
// conversion (converter.js) and the C interface's call alone on bytes already inside.
function timeInPage(page, bytes, direction) {
    return page.evaluate(
        async ({ data, direction, rounds, calls }) => {
            const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
            const median = (values) => values.sort((a, b) => a - b)[values.length >> 1];
            const library = await VeldranConverter.load();
            const whole = [];
            for (let round = 0; round < rounds; round += 1) {
                const started = performance.now();
                for (let call = 0; call < calls; call += 1) {
                    if (library.convert(bytes, direction).status !== 0) {
                        throw new Error("the conversion failed");
                    }
                }
                whole.push(((performance.now() - started) * 1000) / calls);
            }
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
            return { whole: median(whole), alone: median(alone) };
        },
        { data: bytes.toString("base64"), direction, rounds: Rounds, calls: CallsPerRound }
    );
}

async function main() {
    const { browser, server, stop } = await start();
    try {
        const { page, context } = await openPage(browser, ways.served, server);
        for (const [file, direction, name] of [
            [modFile, "modToKvl", "mod_to_kvl"],
            [kvlFile, "kvlToMod", "kvl_to_mod"],
        ]) {
            const measured = await timeInPage(page, fs.readFileSync(file), direction);
            console.log(`page_${name}_us ${measured.whole.toFixed(1)}`);
            console.log(`call_${name}_us ${measured.alone.toFixed(1)}`);
        }
        await context.close();

        // From the start of navigation to the converter's being ready, each time in a new
        // context (nothing cached), served and from disk.
        for (const way of [ways.served, ways.disk]) {
            const times = [];
            for (let open = 0; open < Opens; open += 1) {
                const opened = await openPage(browser, way, server);
                times.push(await opened.page.evaluate(() => performance.getEntriesByName("veldran-ready")[0].startTime));
                await opened.context.close();
            }
            times.sort((a, b) => a - b);
            console.log(`ready_${way === ways.served ? "served" : "disk"}_ms ${times[times.length >> 1].toFixed(1)}`);
        }

        // What the served page loads before Play, as the server saw it.
        const first = server.seen.length;
        const opened = await openPage(browser, ways.served, server);
        await opened.context.close();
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
