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

// The same, each page garbage collected first, once the memory falls no more: what a page lets
// go, its renderer gives back to the system a moment later, and later still on a busy machine.
async function settledMemory(tab) {
    const session = await tab.native.page.createCDPSession();
    await tab.evaluate(() => window.veldranWatch?.blobs.clear());
    await session.send("HeapProfiler.collectGarbage");
    await session.detach();
    const pid = tab.native.page.browser().process().pid;
    let memory = rendererMemory(pid);
    for (let tries = 0; tries < 40; tries += 1) {
        await new Promise((resolve) => setTimeout(resolve, 250));
        const now = rendererMemory(pid);
        if (now > memory - 1024 * 1024) {
            return Math.min(now, memory);
        }
        memory = now;
    }
    return memory;
}

module.exports = { rendererMemory, settledMemory };
