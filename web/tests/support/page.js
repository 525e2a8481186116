// SPDX-License-Identifier: MIT
// What a user does on the page and what it shows, for the tests: choosing and dropping files,
// the result cards as text, and the downloads as bytes.
"use strict";
const fs = require("node:fs");
const fflate = require("fflate");

// Files as the tests hold them: { name, bytes }, with name a path when the file came in a folder.
const asPayload = (files) =>
    files.map(({ name, bytes }) => ({ name, mimeType: "application/octet-stream", buffer: Buffer.from(bytes) }));

async function choose(page, files) {
    const before = await cardCount(page);
    await page.setInputFiles("#file-input", asPayload(files));
    await settled(page, before + files.length);
}

// A drop on the drop zone, with the files in a DataTransfer as a browser makes it for a drop.
async function drop(page, files) {
    const before = await cardCount(page);
    const transfer = await page.evaluateHandle((sent) => {
        const made = new DataTransfer();
        for (const { name, data } of sent) {
            const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
            made.items.add(new File([bytes], name));
        }
        return made;
    }, files.map(({ name, bytes }) => ({ name, data: Buffer.from(bytes).toString("base64") })));
    await page.dispatchEvent("#drop-zone", "drop", { dataTransfer: transfer });
    await settled(page, before + files.length);
}

const cardCount = (page) => page.locator("#results > li").count();

// Until `count` results are shown and the page has said it is done.
async function settled(page, count) {
    await page.waitForFunction(
        (n) => document.querySelectorAll("#results > li").length >= n && document.getElementById("progress").hidden,
        count,
        { timeout: 30000 }
    );
}

// Every result, as the page shows it.
function cards(page) {
    return page.$$eval("#results > li", (items) =>
        items.map((item) => {
            const text = (selector) => item.querySelector(selector)?.textContent ?? null;
            return {
                path: item.querySelector("h3").firstChild.textContent,
                direction: text(".direction"),
                problem: text(".problem"),
                warning: text(".warning"),
                summary: text(".summary"),
                losses: [...item.querySelectorAll(".losses li")].map((li) => li.textContent),
                noLoss: item.querySelector(".no-loss") !== null,
                download: item.querySelector("a.download")?.getAttribute("download") ?? null,
            };
        })
    );
}

// The bytes and the name of a download started by clicking `locator`. Headless Chromium drops
// now and then a download that starts right after the one before (seen here: once in 18 clicks
// without a pause), so each waits a moment first.
async function download(page, locator) {
    await page.waitForTimeout(150);
    const [started] = await Promise.all([page.waitForEvent("download"), locator.click()]);
    return { name: started.suggestedFilename(), bytes: fs.readFileSync(await started.path()) };
}

const downloadOfCard = (page, index) => download(page, page.locator("#results > li").nth(index).locator("a.download"));

// "Download all": the zip's name, and each entry's name and bytes.
async function downloadAll(page) {
    const zip = await download(page, page.locator("#download-all"));
    const entries = fflate.unzipSync(new Uint8Array(zip.bytes));
    return { name: zip.name, entries: new Map(Object.entries(entries).map(([name, bytes]) => [name, Buffer.from(bytes)])) };
}

module.exports = { choose, drop, settled, cards, downloadOfCard, downloadAll };
