// SPDX-License-Identifier: MIT
// What every test of the page stands on: where the built page and the programs are, the engines
// to test it in, a static server on 127.0.0.1 that the test stops, and a page opened in one of
// them with the test's watchers in it (the blobs it makes, the downloads it starts, the errors
// it raises and what its live regions say).
//   VELDRAN_PAGE         the served page's folder           (default build-web/page)
//   VELDRAN_SINGLE_FILE  the one-file page, with player/ beside it  (default build-web/veldran.html)
//   VELDRAN_PROGRAMS     the folder of veldran, kvl2mod and kvldump    (default build)
//   VELDRAN_MODULES      folders of real modules, separated by ":"     (default none)
//   VELDRAN_SHOTS        where screenshots go               (default build-web/screenshots)
"use strict";
const fs = require("node:fs");
const http = require("node:http");
const path = require("node:path");
const { pathToFileURL } = require("node:url");
const { describe } = require("node:test");
const engines = require("./engines");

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

const types = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".css": "text/css; charset=utf-8",
    ".txt": "text/plain; charset=utf-8",
};

// A static server of `folder` on a free port of 127.0.0.1, which is the browser's proxy too: it
// serves the page's files and refuses everything else, and keeps in `seen` every URL it was asked
// for (a connection asked for through it as "CONNECT host:port"). Asked as its proxy, it serves
// the same files under the name `elsewhere` too (at its url there): a host that is not this
// computer to the browser, whose page is no secure context. mount(name, folder) serves another
// folder under /name/ and gives its URL. close() stops it.
const Elsewhere = "veldran.test";
async function serve(folder) {
    const seen = [];
    let origin = "";
    let elsewhere = "";
    const mounts = new Map();
    const server = http.createServer((request, response) => {
        const url = new URL(request.url, origin);
        seen.push(url.href);
        let asked = decodeURIComponent(url.pathname);
        let root = folder;
        const mounted = mounts.get(asked.split("/")[1]);
        if (mounted) {
            root = mounted;
            asked = asked.slice(asked.indexOf("/", 1));
        }
        const file = path.join(root, asked.endsWith("/") ? `${asked}index.html` : asked);
        const ours = url.origin === origin || url.origin === elsewhere;
        if (request.method !== "GET" || !ours || !file.startsWith(root + path.sep)) {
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
    elsewhere = `http://${Elsewhere}:${server.address().port}`;
    return {
        url: `${origin}/`,
        elsewhere: `${elsewhere}/`,
        mount(name, mountedFolder) {
            mounts.set(name, path.resolve(mountedFolder));
            return `${origin}/${name}/`;
        },
        seen,
        close: () => new Promise((resolve) => server.close(resolve)),
    };
}

// The two ways the page is opened: served, and the one file from disk.
const ways = {
    served: { name: "served on 127.0.0.1" },
    disk: { name: "opened from disk as one file" },
};

// What the tests watch inside the page, put there once it has loaded: every blob the page makes
// a URL of (a download's bytes are read from it, since the page's policy forbids fetching it),
// every download it starts (kept, and not given to the browser), every error, and each text
// that a live region comes to say.
function watch() {
    if (window.veldranWatch) {
        return;
    }
    const watched = (window.veldranWatch = { blobs: new Map(), downloads: [], errors: [], said: [] });
    const makeUrl = URL.createObjectURL.bind(URL);
    URL.createObjectURL = (object) => {
        const url = makeUrl(object);
        watched.blobs.set(url, object);
        return url;
    };
    document.addEventListener(
        "click",
        (event) => {
            const link = event.target.closest && event.target.closest("a[download]");
            if (link) {
                watched.downloads.push({ url: link.href, name: link.download });
                event.preventDefault();
            }
        },
        true
    );
    addEventListener("error", (event) => watched.errors.push(String(event.message)));
    addEventListener("unhandledrejection", (event) => watched.errors.push(String(event.reason?.message || event.reason)));
    // Every change inside a live region is something a screen reader may say, the same words
    // again included: each is kept, once for each batch of changes.
    const live = "[aria-live], [role=status], [role=alert]";
    new MutationObserver((records) => {
        const changed = new Set();
        for (const record of records) {
            const node = record.target.nodeType === Node.ELEMENT_NODE ? record.target : record.target.parentElement;
            const region = node?.closest(live);
            if (region) {
                changed.add(region);
            }
        }
        for (const region of changed) {
            const text = region.textContent.trim();
            if (text) {
                watched.said.push({ region: region.id || region.className, text });
            }
        }
    }).observe(document.body, { subtree: true, childList: true, characterData: true });
}

// Until fn(arg) is true in the page, asked every 50 ms; its last value.
async function waitFor(tab, fn, arg, timeout = 20000, what = "the page") {
    const until = Date.now() + timeout;
    for (;;) {
        const value = await tab.evaluate(fn, arg);
        if (value) {
            return value;
        }
        if (Date.now() > until) {
            throw new Error(`${what}: waited ${timeout} ms for ${fn}`);
        }
        await new Promise((resolve) => setTimeout(resolve, 50));
    }
}

// A page opened the given way in `browser`, ready to convert, with the watchers in it; with
// `mayFail`, a page whose converter did not start is given as it is.
async function openPage(browser, way, server, options = {}) {
    const url = way === ways.served ? server.url : options.file ? pathToFileURL(options.file).href : pathToFileURL(where.singleFile).href;
    const tab = await browser.open(options.url || url, options);
    const state = await waitFor(tab, () => document.documentElement.dataset.ready, null, 20000, "the converter's start");
    if (state !== "true" && !options.mayFail) {
        throw new Error(`the page did not start: ${await tab.evaluate(() => document.getElementById("loading").textContent)}`);
    }
    await tab.evaluate(watch);
    tab.waitFor = (fn, arg, timeout, what) => waitFor(tab, fn, arg, timeout, what);
    // Every error the page raised, by the engine's own report and by the watcher's.
    tab.allErrors = async () => [...tab.errors, ...(await tab.evaluate(() => window.veldranWatch.errors))];
    return tab;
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

// The tests of `body` once for each engine of this run, each engine with a server of the page and
// a browser that goes through it: `body(run)`, where run.browser(options) gives the browser for a
// colour scheme (launched once, on first use), run.server the server, and run.engine the engine.
// An engine that cannot run here is skipped with its reason.
function eachEngine(title, body) {
    for (const engine of engines.chosen()) {
        const missing = engine.missing();
        describe(`${title}, in ${engine.name}`, { skip: missing ? `${engine.name}: ${missing}` : false }, () => {
            const run = { engine, server: null, browsers: new Map() };
            run.browser = async ({ scheme = "light" } = {}) => {
                if (!run.browsers.has(scheme)) {
                    run.server ||= await serve(where.page);
                    run.browsers.set(scheme, engine.launch({ scheme, proxy: run.server.url }));
                }
                return run.browsers.get(scheme);
            };
            run.start = async () => {
                run.server ||= await serve(where.page);
                return run.server;
            };
            const { after } = require("node:test");
            after(async () => {
                for (const browser of run.browsers.values()) {
                    await (await browser).close();
                }
                await run.server?.close();
            });
            body(run);
        });
    }
}

module.exports = { where, ways, serve, openPage, waitFor, realModules, eachEngine, cannotPlay: engines.cannotPlay };
