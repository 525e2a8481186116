// SPDX-License-Identifier: MIT
// What every test of the page stands on: where the built page and the programs are, a browser
// (Debian's chromium, or the one VELDRAN_CHROMIUM names), a static server on 127.0.0.1 that the
// test stops, and a page whose every request and every error is kept for the test to check.
//   VELDRAN_PAGE         the served page's folder           (default build-web/page)
//   VELDRAN_SINGLE_FILE  the one-file page                  (default build-web/veldran.html)
//   VELDRAN_PROGRAMS     the folder of veldran, kvl2mod and kvldump    (default build)
//   VELDRAN_MODULES      folders of real modules, separated by ":"     (default none)
//   VELDRAN_SHOTS        where screenshots go               (default build-web/screenshots)
"use strict";
const fs = require("node:fs");
const http = require("node:http");
const path = require("node:path");
const { pathToFileURL } = require("node:url");
const { chromium } = require("playwright-core");

const root = path.resolve(__dirname, "..", "..", "..");
const fromRoot = (variable, fallback) => path.resolve(root, process.env[variable] || fallback);
const where = {
    root,
    page: fromRoot("VELDRAN_PAGE", "build-web/page"),
    singleFile: fromRoot("VELDRAN_SINGLE_FILE", "build-web/veldran.html"),
    programs: fromRoot("VELDRAN_PROGRAMS", "build"),
    shots: fromRoot("VELDRAN_SHOTS", "build-web/screenshots"),
    demo: path.join(root, "examples", "demo.mod"),
};

function chromiumPath() {
    if (process.env.VELDRAN_CHROMIUM) {
        return process.env.VELDRAN_CHROMIUM;
    }
    for (const folder of (process.env.PATH || "").split(path.delimiter)) {
        for (const name of ["chromium", "chromium-browser"]) {
            const candidate = path.join(folder, name);
            if (fs.existsSync(candidate)) {
                return candidate;
            }
        }
    }
    throw new Error("no chromium on PATH: install it, or name it in VELDRAN_CHROMIUM");
}

// Headless, with the browser's own traffic (updates, sync, QUIC probes) turned off as far as its
// flags go: this machine's closed network refuses it anyway.
function launch() {
    return chromium.launch({
        executablePath: chromiumPath(),
        args: [
            "--disable-quic",
            "--disable-background-networking",
            "--disable-component-update",
            "--disable-sync",
            "--no-first-run",
            "--autoplay-policy=no-user-gesture-required",
        ],
    });
}

const types = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".css": "text/css; charset=utf-8",
    ".txt": "text/plain; charset=utf-8",
};

// A static server of `folder` on a free port of 127.0.0.1, which is the browser's proxy too: it
// serves the page's files and refuses everything else, and keeps in `seen` every URL it was asked
// for (a connection asked for through it as "CONNECT host:port"). close() stops it.
async function serve(folder) {
    const seen = [];
    let origin = "";
    const server = http.createServer((request, response) => {
        const url = new URL(request.url, origin);
        seen.push(url.href);
        const asked = decodeURIComponent(url.pathname);
        const file = path.join(folder, asked.endsWith("/") ? `${asked}index.html` : asked);
        if (request.method !== "GET" || url.origin !== origin || !file.startsWith(folder + path.sep)) {
            response.writeHead(403).end();
            return;
        }
        fs.readFile(file, (error, bytes) => {
            if (error) {
                response.writeHead(404).end();
                return;
            }
            response.writeHead(200, { "content-type": types[path.extname(file)] || "application/octet-stream" });
            response.end(bytes);
        });
    });
    server.on("connect", (request, socket) => {
        seen.push(`CONNECT ${request.url}`);
        socket.end("HTTP/1.1 403 Forbidden\r\n\r\n");
    });
    await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
    server.unref();
    origin = `http://127.0.0.1:${server.address().port}`;
    return {
        url: `${origin}/`,
        seen,
        close: () => new Promise((resolve) => server.close(resolve)),
    };
}

// The two ways the page is opened: served, and the one file from disk.
const ways = {
    served: { name: "served on 127.0.0.1", canPlay: true },
    disk: { name: "opened from disk as one file", canPlay: false },
};

// A page opened the given way, ready to convert. Every request of its browser context that goes
// over the network, the page's own on 127.0.0.1 among them, goes through `server` as its proxy,
// which so sees them all: those of the page, of its scripts and of the player's AudioWorklet
// alike (the browser's own traffic is not the page's, and goes elsewhere). `requests` holds
// every URL the page asked for as the browser reports them, file: URLs among them, and `errors`
// every error it raised or logged, so that a test can check both.
async function openPage(browser, way, server, options = {}) {
    const context = await browser.newContext({
        acceptDownloads: true,
        proxy: { server: server.url, bypass: "<-loopback>" },
        ...options,
    });
    const page = await context.newPage();
    const requests = [];
    const errors = [];
    context.on("request", (request) => requests.push(request.url()));
    page.on("pageerror", (error) => errors.push(error.message));
    page.on("console", (message) => message.type() === "error" && errors.push(message.text()));
    const url = way === ways.served ? server.url : pathToFileURL(where.singleFile).href;
    await page.goto(url);
    await page.waitForSelector("html[data-ready=true]", { timeout: 20000 });
    return { page, context, requests, errors, origin: url };
}

// The real modules of the folders in VELDRAN_MODULES: files named *.mod or mod.*, in any case.
function realModules() {
    const found = [];
    const walk = (folder) => {
        for (const entry of fs.readdirSync(folder, { withFileTypes: true })) {
            const full = path.join(folder, entry.name);
            if (entry.isDirectory()) {
                walk(full);
            } else if (entry.isFile() && /(\.mod$|^mod\.)/i.test(entry.name)) {
                found.push(full);
            }
        }
    };
    for (const folder of (process.env.VELDRAN_MODULES || "").split(":").filter(Boolean)) {
        walk(folder);
    }
    return found.sort();
}

// The server of the page and a browser that goes through it, for one file of tests; stop() ends
// both.
async function start() {
    const server = await serve(where.page);
    const browser = await launch();
    return {
        server,
        browser,
        stop: async () => {
            await browser.close();
            await server.close();
        },
    };
}

module.exports = { where, start, ways, openPage, realModules };
