// SPDX-License-Identifier: MIT
// The memory a Chromium's pages take, for the test and the benchmark of Clear: the anonymous
// memory (what a page's objects and its WebAssembly take) of every renderer process of the browser
// whose process is `browserPid`, in bytes, from /proc. A renderer is told by its command line.
"use strict";
const fs = require("node:fs");

const parentOf = (pid) => Number(fs.readFileSync(`/proc/${pid}/stat`, "utf8").replace(/^.*\) /s, "").split(" ")[1]);

function rendererMemory(browserPid) {
    let total = 0;
    for (const name of fs.readdirSync("/proc").filter((entry) => /^\d+$/.test(entry))) {
        try {
            if (!fs.readFileSync(`/proc/${name}/cmdline`, "utf8").includes("--type=renderer")) {
                continue;
            }
            let pid = Number(name);
            while (pid > 1 && pid !== browserPid) {
                pid = parentOf(pid);
            }
            if (pid === browserPid) {
                total += Number(/RssAnon:\s+(\d+) kB/.exec(fs.readFileSync(`/proc/${name}/status`, "utf8"))[1]) * 1024;
            }
        } catch {
            // A process that ended while it was read.
        }
    }
    return total;
}

// The same, the page garbage collected first, once the memory has stood for a second: what a
// page lets go, its renderer gives back to the system a moment later, later still on a busy
// machine; a second collection after a while takes what the first one left for later.
async function settledMemory(tab) {
    const session = await tab.native.page.createCDPSession();
    await tab.evaluate(() => window.veldranWatch?.blobs.clear());
    const pid = tab.native.page.browser().process().pid;
    const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
    await session.send("HeapProfiler.collectGarbage");
    await sleep(1000);
    await session.send("HeapProfiler.collectGarbage");
    let lowest = rendererMemory(pid);
    let standing = 0;
    for (let tries = 0; tries < 60 && standing < 4; tries += 1) {
        await sleep(250);
        const now = rendererMemory(pid);
        standing = now > lowest - 1024 * 1024 ? standing + 1 : 0;
        lowest = Math.min(lowest, now);
    }
    await session.detach();
    return lowest;
}

module.exports = { rendererMemory, settledMemory };
