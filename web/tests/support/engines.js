// SPDX-License-Identifier: MIT
// The three browser engines the page is tested in, each from Debian, behind one small interface
// that every test uses alike: Chromium (puppeteer-core over the DevTools protocol), Firefox ESR
// (puppeteer-core over WebDriver BiDi) and WebKitGTK (WebKitWebDriver with its MiniBrowser,
// driven by selenium-webdriver, under the X display that scripts/web starts).
//   engine.missing()          why the engine cannot run here, or null
//   engine.launch({scheme, proxy})  a browser: scheme "light" or "dark"; every request it sends
//                             over the network goes to the proxy's URL
//   browser.open(url, {width, height, before})  a tab of its own (a fresh profile or context);
//                             before() runs in the page ahead of its own scripts (not in WebKitGTK)
//   engine.runsScriptsBefore  whether open() takes `before`
//   tab.evaluate(fn, ...args) fn's value in the page (awaited), args and value as JSON
//   tab.waitFor(fn, arg, ms)  until fn(arg) is true in the page
//   tab.runScript(text)       a script of the test's own, such as axe-core's
//   tab.click(selector), tab.press(key), tab.upload(selector, paths), tab.screenshot(path)
//   VELDRAN_ENGINES  the engines to test, by name, separated by ","  (default all three)
"use strict";
const fs = require("node:fs");
const net = require("node:net");
const path = require("node:path");
const { spawn, spawnSync } = require("node:child_process");

const onPath = (...names) => {
    for (const folder of (process.env.PATH || "").split(path.delimiter)) {
        for (const name of names) {
            const candidate = path.join(folder, name);
            if (fs.existsSync(candidate)) {
                return candidate;
            }
        }
    }
    return null;
};

// Whether a sound server takes the sound of the engines that need one (Firefox and WebKitGTK
// play only into a sound server; scripts/web starts PulseAudio with a sink that goes nowhere).
function soundServer() {
    const ran = spawnSync("pactl", ["info"], { encoding: "utf8", timeout: 5000 });
    return ran.status === 0;
}

// ---- puppeteer-core: Chromium and Firefox.

function puppeteerTab(page, native) {
    const errors = [];
    page.on("pageerror", (error) => errors.push(String(error.message || error)));
    page.on("console", (message) => message.type() === "error" && errors.push(message.text()));
    const tab = {
        native,
        errors,
        evaluate: (fn, ...args) => page.evaluate(fn, ...args),
        // A script of the test's own, run as the page's policy would not let the page run it.
        runScript: (text) => page.evaluate(text),
        click: (selector) => page.click(selector),
        async press(key) {
            await page.keyboard.press(key === "Space" ? " " : key);
        },
        async upload(selector, paths) {
            const input = await page.$(selector);
            await input.uploadFile(...paths);
        },
        screenshot: (file) => page.screenshot({ path: file, fullPage: true }),
        close: () => page.browserContext().close(),
    };
    return tab;
}

function puppeteerEngine(name, product) {
    const executable = () =>
        product === "chrome"
            ? process.env.VELDRAN_CHROMIUM || onPath("chromium", "chromium-browser")
            : process.env.VELDRAN_FIREFOX || onPath("firefox-esr", "firefox");
    return {
        name,
        id: product === "chrome" ? "chromium" : "firefox",
        playsWithoutSoundServer: product === "chrome",
        runsScriptsBefore: true,
        missing() {
            if (!executable()) {
                return `no ${name} here (the Debian package ${product === "chrome" ? "chromium" : "firefox-esr"} is not installed)`;
            }
            return null;
        },
        async launch({ scheme = "light", proxy = null } = {}) {
            const puppeteer = require("puppeteer-core");
            const proxyAt = proxy ? new URL(proxy) : null;
            const options = { executablePath: executable(), headless: true, browser: product };
            if (product === "chrome") {
                // Headless, with the browser's own traffic (updates, sync, QUIC probes) turned off
                // as far as its flags go: this machine's closed network refuses it anyway.
                options.args = [
                    "--disable-quic",
                    "--disable-background-networking",
                    "--disable-component-update",
                    "--disable-sync",
                    "--no-first-run",
                    "--autoplay-policy=no-user-gesture-required",
                    // Chromium's sandbox refuses to start as root, as CI runs.
                    ...(process.getuid?.() === 0 ? ["--no-sandbox"] : []),
                ];
            } else {
                options.protocol = "webDriverBiDi";
                options.extraPrefsFirefox = {
                    "media.autoplay.default": 0,
                    "media.autoplay.block-webaudio": false,
                    "layout.css.prefers-color-scheme.content-override": scheme === "dark" ? 0 : 1,
                    "network.captive-portal-service.enabled": false,
                    "network.connectivity-service.enabled": false,
                    ...(proxyAt
                        ? {
                              "network.proxy.type": 1,
                              "network.proxy.http": proxyAt.hostname,
                              "network.proxy.http_port": Number(proxyAt.port),
                              "network.proxy.ssl": proxyAt.hostname,
                              "network.proxy.ssl_port": Number(proxyAt.port),
                              "network.proxy.allow_hijacking_localhost": true,
                              "network.proxy.no_proxies_on": "",
                          }
                        : {}),
                };
            }
            const browser = await puppeteer.launch(options);
            return {
                async open(url, { width = 1100, height = 900, before = null } = {}) {
                    // Chromium takes a proxy for each context, so that the pages' requests go
                    // through it and the browser's own do not.
                    const context = await browser.createBrowserContext(
                        product === "chrome" && proxyAt ? { proxyServer: proxyAt.host, proxyBypassList: ["<-loopback>"] } : {}
                    );
                    const page = await context.newPage();
                    await page.setViewport({ width, height });
                    if (product === "chrome") {
                        await page.emulateMediaFeatures([{ name: "prefers-color-scheme", value: scheme }]);
                    }
                    const tab = puppeteerTab(page, { page, context });
                    if (before) {
                        await page.evaluateOnNewDocument(before);
                    }
                    await page.goto(url);
                    return tab;
                },
                close: () => browser.close(),
            };
        },
    };
}

// ---- selenium-webdriver with WebKitWebDriver: WebKitGTK.

const freePort = () =>
    new Promise((resolve, reject) => {
        const server = net.createServer();
        server.on("error", reject);
        server.listen(0, "127.0.0.1", () => {
            const { port } = server.address();
            server.close(() => resolve(port));
        });
    });

function miniBrowser() {
    if (process.env.VELDRAN_MINIBROWSER) {
        return process.env.VELDRAN_MINIBROWSER;
    }
    const lib = "/usr/lib";
    for (const folder of fs.existsSync(lib) ? fs.readdirSync(lib) : []) {
        for (const api of ["webkit2gtk-4.1", "webkit2gtk-4.0", "webkitgtk-6.0"]) {
            const candidate = path.join(lib, folder, api, "MiniBrowser");
            if (fs.existsSync(candidate)) {
                return candidate;
            }
        }
    }
    return null;
}

const webkit = {
    name: "WebKitGTK",
    id: "webkit",
    playsWithoutSoundServer: false,
    runsScriptsBefore: false,
    missing() {
        if (!(process.env.VELDRAN_WEBKIT_DRIVER || onPath("WebKitWebDriver"))) {
            return "no WebKitWebDriver here (the Debian package webkit2gtk-driver is not installed)";
        }
        if (!miniBrowser()) {
            return "no MiniBrowser of WebKitGTK found under /usr/lib";
        }
        if (!process.env.DISPLAY) {
            return "no X display: WebKitGTK's MiniBrowser needs one (scripts/web starts Xvfb)";
        }
        return null;
    },
    async launch({ scheme = "light", proxy = null } = {}) {
        const { Builder, By, Key } = require("selenium-webdriver");
        const port = await freePort();
        // A dark GTK theme is what makes WebKitGTK's pages prefer dark colours.
        const env = { ...process.env, ...(scheme === "dark" ? { GTK_THEME: "Adwaita:dark" } : {}) };
        const driver = spawn(process.env.VELDRAN_WEBKIT_DRIVER || onPath("WebKitWebDriver"), [`--port=${port}`], {
            env,
            stdio: "ignore",
        });
        const server = `http://127.0.0.1:${port}`;
        for (let tries = 0; ; tries += 1) {
            const up = await fetch(`${server}/status`).then(
                (response) => response.ok,
                () => false
            );
            if (up) {
                break;
            }
            if (tries > 100) {
                driver.kill();
                throw new Error("WebKitWebDriver did not start");
            }
            await new Promise((resolve) => setTimeout(resolve, 50));
        }
        const keys = { Tab: Key.TAB, Enter: Key.ENTER, ArrowDown: Key.ARROW_DOWN, ArrowUp: Key.ARROW_UP, Space: Key.SPACE };
        const sessions = new Set();
        return {
            async open(url, { width = 1100, height = 900, before = null } = {}) {
                if (before) {
                    throw new Error("WebKitWebDriver runs no script before a page's own");
                }
                const capabilities = {
                    browserName: "MiniBrowser",
                    "webkitgtk:browserOptions": { binary: miniBrowser(), args: ["--automation"] },
                };
                if (proxy) {
                    const at = new URL(proxy).host;
                    capabilities.proxy = { proxyType: "manual", httpProxy: at, sslProxy: at };
                }
                // WebKitWebDriver keeps one session at a time: one that a failed test left open
                // goes before the next.
                for (const left of sessions) {
                    sessions.delete(left);
                    await left.quit().catch(() => {});
                }
                const session = await new Builder().usingServer(server).withCapabilities(capabilities).build();
                sessions.add(session);
                await session.manage().window().setRect({ width, height });
                const errors = [];
                const tab = {
                    native: { session },
                    errors,
                    // The value comes back as JSON text of the page's own making: WebKitWebDriver
                    // cannot parse every string a page holds (a NUL in a module's title).
                    evaluate: async (fn, ...args) =>
                        JSON.parse(
                            await session.executeScript(
                                `return Promise.resolve((${fn}).apply(null, arguments)).then((value) => JSON.stringify(value === undefined ? null : value));`,
                                ...args
                            )
                        ),
                    runScript: (text) => session.executeScript(text),
                    click: async (selector) => {
                        const found = await session.findElement(By.css(selector));
                        await session.executeScript("arguments[0].scrollIntoView({block: 'center'})", found);
                        await found.click();
                    },
                    press: (key) => session.actions().sendKeys(keys[key] || key).perform(),
                    upload: async (selector, paths) => {
                        const input = await session.findElement(By.css(selector));
                        await input.sendKeys(paths.join("\n"));
                    },
                    screenshot: async (file) => fs.writeFileSync(file, Buffer.from(await session.takeScreenshot(), "base64")),
                    close: async () => {
                        sessions.delete(session);
                        await session.quit();
                    },
                };
                await session.get(url);
                return tab;
            },
            async close() {
                for (const session of sessions) {
                    await session.quit().catch(() => {});
                }
                driver.kill();
            },
        };
    },
};

const all = [puppeteerEngine("Chromium", "chrome"), puppeteerEngine("Firefox ESR", "firefox"), webkit];

// The engines this run tests, as VELDRAN_ENGINES names them.
function chosen() {
    const names = (process.env.VELDRAN_ENGINES || "chromium,firefox,webkit").split(",").filter(Boolean);
    for (const name of names) {
        if (!all.some((engine) => engine.id === name)) {
            throw new Error(`VELDRAN_ENGINES: no engine "${name}" (chromium, firefox, webkit)`);
        }
    }
    return all.filter((engine) => names.includes(engine.id));
}

// Why `engine` cannot play here, or null: a sound server is needed by all but Chromium.
function cannotPlay(engine) {
    if (!engine.playsWithoutSoundServer && !soundServer()) {
        return `${engine.name} plays only into a sound server, and none answers here (scripts/web starts PulseAudio)`;
    }
    return null;
}

module.exports = { chosen, cannotPlay };
