// SPDX-License-Identifier: MIT
// What a user does on the page and what it shows, for the tests, in any engine: choosing files
// through the file input and dropping them, the result cards and the table as text, and the
// downloads as bytes (read from the blobs the page made them from).
"use strict";
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const fflate = require("fflate");

// Files as the tests hold them: { name, bytes }. Each is written to a folder of its own, so that
// two of one name can be chosen together, and chosen through the real file input.
async function choose(tab, files, input = "#file-input") {
    const before = await cardCount(tab);
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), "veldran-chosen-"));
    try {
        const paths = files.map(({ name, bytes }, index) => {
            fs.mkdirSync(path.join(folder, String(index)));
            const file = path.join(folder, String(index), name);
            fs.writeFileSync(file, bytes);
            return file;
        });
        await tab.upload(input, paths);
        await settled(tab, before + files.length);
    } finally {
        fs.rmSync(folder, { recursive: true, force: true });
    }
}

// A drop on the drop zone, with the files in a DataTransfer as a browser makes it for a drop.
async function drop(tab, files) {
    const before = await cardCount(tab);
    await tab.evaluate((sent) => {
        const made = new DataTransfer();
        for (const { name, data } of sent) {
            const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
            made.items.add(new File([bytes], name));
        }
        const zone = document.getElementById("drop-zone");
        zone.dispatchEvent(new DragEvent("drop", { dataTransfer: made, bubbles: true, cancelable: true }));
    }, files.map(({ name, bytes }) => ({ name, data: Buffer.from(bytes).toString("base64") })));
    await settled(tab, before + files.length);
}

const cardCount = (tab) => tab.evaluate(() => document.querySelectorAll("#results > li").length);

// Until `count` results are shown and the page has said it is done.
const settled = (tab, count) =>
    tab.waitFor(
        (n) => document.querySelectorAll("#results > li").length >= n && document.getElementById("progress").hidden,
        count,
        60000,
        `${count} results`
    );

// The CSS selector of the card at `index` (from 0).
const card = (index) => `#results > li:nth-child(${index + 1})`;

// Every result, as the page shows it.
const cards = (tab) =>
    tab.evaluate(() =>
        [...document.querySelectorAll("#results > li")].map((item) => {
            const text = (selector) => item.querySelector(selector)?.textContent ?? null;
            return {
                path: item.querySelector("h3").firstChild.textContent,
                direction: text(".direction"),
                outcome: text(".outcome"),
                problem: text(".problem-text"),
                warning: text(".warning"),
                summary: text(".summary"),
                losses: [...item.querySelectorAll(".losses li")].map((li) => li.textContent),
                noLoss: text(".no-loss"),
                download: item.querySelector("a.download")?.getAttribute("download") ?? null,
                hidden: item.hidden,
            };
        })
    );

// The table of every file, row by row as shown (hidden rows left out).
const table = (tab) =>
    tab.evaluate(() =>
        [...document.querySelectorAll("#files tbody tr")]
            .filter((row) => !row.hidden)
            .map((row) => [...row.cells].map((cell) => cell.textContent))
    );

// The bytes of the blob behind the download link `url`, with the name it downloads as.
async function blobOf(tab, url, name) {
    const data = await tab.evaluate(async (at) => {
        const blob = window.veldranWatch.blobs.get(at);
        if (!blob) {
            return null;
        }
        return new Promise((resolve) => {
            const reader = new FileReader();
            reader.onload = () => resolve(reader.result.slice(reader.result.indexOf(",") + 1));
            reader.readAsDataURL(blob);
        });
    }, url);
    if (data === null) {
        throw new Error(`no blob of the page's behind ${url}`);
    }
    return { name, bytes: Buffer.from(data, "base64") };
}

// The download a user starts by clicking `selector`: its name and bytes.
async function download(tab, selector) {
    const before = await tab.evaluate(() => window.veldranWatch.downloads.length);
    await tab.click(selector);
    await tab.waitFor((n) => window.veldranWatch.downloads.length > n, before, 60000, `the download of ${selector}`);
    const { url, name } = await tab.evaluate((n) => window.veldranWatch.downloads[n], before);
    return blobOf(tab, url, name);
}

const downloadOfCard = (tab, index) => download(tab, `${card(index)} a.download`);

// "Download all": the zip's name, and each entry's name and bytes.
async function downloadAll(tab) {
    const zip = await download(tab, "#download-all");
    const entries = fflate.unzipSync(new Uint8Array(zip.bytes));
    return { name: zip.name, entries: new Map(Object.entries(entries).map(([name, bytes]) => [name, Buffer.from(bytes)])) };
}

module.exports = { choose, drop, settled, card, cards, table, downloadOfCard, downloadAll, cardCount };
