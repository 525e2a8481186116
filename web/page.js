// SPDX-License-Identifier: MIT
// The page: files chosen or dropped, each converted by the library in this browser and shown as
// a result with its download, its listing and, when the page is served over HTTP, its sound.
// Nothing is sent anywhere; the results live in this page until it is closed or cleared.
"use strict";

(() => {
    const $ = (id) => document.getElementById(id);
    const announce = $("announce");
    const progress = $("progress");
    const resultsList = $("results");
    const downloadAll = $("download-all");
    const clearButton = $("clear");

    // Every converted file of this page: its path (with its folders, when a folder was chosen),
    // the target's name and bytes, and the KVL module's bytes for its listing.
    let converted = [];
    let blobUrls = [];

    const element = (tag, className, text) => {
        const made = document.createElement(tag);
        if (className) {
            made.className = className;
        }
        if (text !== undefined) {
            made.textContent = text;
        }
        return made;
    };
    const plural = (count, one, many) => `${count} ${count === 1 ? one : many}`;
    const bytesText = (count) => plural(count.toLocaleString("en"), "byte", "bytes");

    // ---- The converter, loaded once: everything waits for it.

    const ready = VeldranConverter.load().then(
        (library) => {
            for (const id of ["version", "footer-version"]) {
                $(id).textContent = library.version;
            }
            $("loading").textContent = "Ready: choose or drop modules.";
            document.documentElement.dataset.ready = "true";
            performance.mark("veldran-ready");
            return library;
        },
        (error) => {
            $("loading").textContent = `This browser cannot run the converter: ${error}`;
            throw error;
        }
    );

    // ---- Choosing and dropping.

    $("choose-files").addEventListener("click", () => $("file-input").click());
    $("choose-folder").addEventListener("click", () => $("folder-input").click());
    for (const id of ["file-input", "folder-input"]) {
        const input = $(id);
        input.addEventListener("change", () => {
            const files = [...input.files].map((file) => ({
                file,
                path: file.webkitRelativePath || file.name,
            }));
            input.value = "";
            convertAll(files);
        });
    }

    // A dropped folder is walked whole; a file that the browser offers only as a file (not as an
    // entry of a file system) is taken as it is.
    async function droppedFiles(transfer) {
        const found = [];
        const entries = [];
        for (const item of transfer.items || []) {
            const entry = item.kind === "file" && item.webkitGetAsEntry ? item.webkitGetAsEntry() : null;
            if (entry) {
                entries.push(entry);
            } else if (item.kind === "file") {
                const file = item.getAsFile();
                found.push({ file, path: file.name });
            }
        }
        if (!transfer.items) {
            found.push(...[...transfer.files].map((file) => ({ file, path: file.name })));
        }
        const walk = async (entry) => {
            if (entry.isFile) {
                const file = await new Promise((resolve, reject) => entry.file(resolve, reject));
                found.push({ file, path: entry.fullPath.replace(/^\//, "") });
                return;
            }
            const reader = entry.createReader();
            for (;;) {
                const batch = await new Promise((resolve, reject) => reader.readEntries(resolve, reject));
                if (batch.length === 0) {
                    return;
                }
                batch.sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
                for (const child of batch) {
                    await walk(child);
                }
            }
        };
        for (const entry of entries) {
            await walk(entry);
        }
        return found;
    }

    const dropZone = $("drop-zone");
    document.addEventListener("dragover", (event) => {
        event.preventDefault();
        dropZone.classList.add("dragging");
    });
    document.addEventListener("dragleave", (event) => {
        if (event.relatedTarget === null) {
            dropZone.classList.remove("dragging");
        }
    });
    document.addEventListener("drop", async (event) => {
        event.preventDefault();
        dropZone.classList.remove("dragging");
        convertAll(await droppedFiles(event.dataTransfer));
    });

    // ---- Converting.

    let queue = Promise.resolve();

    // Files are converted one after another, in the order chosen; the page stays usable between
    // them, and says how far it is.
    function convertAll(files) {
        if (files.length === 0) {
            return;
        }
        queue = queue.then(async () => {
            const library = await ready;
            const tally = { converted: 0, warned: 0, refused: 0 };
            let last = null;
            progress.hidden = false;
            for (const [index, chosen] of files.entries()) {
                progress.textContent = `Converting ${index + 1} of ${files.length}: ${chosen.path}`;
                last = await convertOne(library, chosen);
                tally[last.outcome] += 1;
            }
            progress.hidden = true;
            announce.textContent =
                files.length === 1 ? last.line : batchLine(files.length, tally);
            downloadAll.disabled = converted.length === 0;
            clearButton.disabled = false;
        });
    }

    function batchLine(count, tally) {
        const parts = [`${tally.converted + tally.warned} converted`];
        if (tally.warned) {
            parts.push(`${tally.warned} of them from a truncated source`);
        }
        if (tally.refused) {
            parts.push(`${tally.refused} not converted`);
        }
        return `${plural(count, "file", "files")}: ${parts.join(", ")}.`;
    }

    async function convertOne(library, chosen) {
        const name = chosen.file.name;
        let bytes;
        try {
            bytes = new Uint8Array(await chosen.file.arrayBuffer());
        } catch (error) {
            const line = `${name} cannot be read: ${error.message || error}`;
            resultsList.append(problemCard(chosen.path, line));
            return { outcome: "refused", line };
        }
        const outcome = library.convertModule(bytes);
        const said = library.sayings(name, outcome);
        if (said.refused) {
            resultsList.append(problemCard(chosen.path, said.problem, outcome.direction));
            return { outcome: "refused", line: said.problem };
        }
        const direction = outcome.direction;
        const target = library.targetName(chosen.path, direction);
        const entry = {
            path: chosen.path,
            target,
            targetName: library.targetName(name, direction),
            bytes: outcome.result.bytes,
            source: bytes,
            direction,
        };
        converted.push(entry);
        resultsList.append(resultCard(library, entry, said));
        const line = said.warning || `${name} converted into ${entry.targetName}.`;
        return { outcome: said.warning ? "warned" : "converted", line };
    }

    // ---- Results.

    function cardFor(path, direction) {
        const item = element("li", "result");
        const heading = element("h3", "result-name", path);
        if (direction) {
            const { from, to } = VeldranConverter.Directions[direction];
            heading.append(" ", element("span", "direction", `${from} to ${to}`));
        }
        item.append(heading);
        return item;
    }

    function problemCard(path, line, direction) {
        const item = cardFor(path, direction);
        item.classList.add("refused");
        item.append(element("p", "problem", line));
        return item;
    }

    function resultCard(library, entry, said) {
        const item = cardFor(entry.path, entry.direction);
        if (said.warning) {
            item.classList.add("warned");
            item.append(element("p", "warning", said.warning));
        }
        const report = element("div", "report");
        report.append(element("p", "summary", said.report.summary));
        if (said.report.losses.length) {
            const held = entry.direction === "modToKvl" ? "What the KVL module does not keep:" : "What the MOD module cannot hold:";
            report.append(element("p", "losses-title", held));
            const list = element("ul", "losses");
            for (const loss of said.report.losses) {
                list.append(element("li", "", loss));
            }
            report.append(list);
        } else {
            report.append(element("p", "no-loss", "The conversion reports no loss."));
        }
        item.append(report);

        const actions = element("div", "actions");
        const url = URL.createObjectURL(new Blob([entry.bytes], { type: "application/octet-stream" }));
        blobUrls.push(url);
        const download = element("a", "button download", `Download ${entry.targetName}`);
        download.href = url;
        download.download = entry.targetName;
        download.setAttribute("aria-label", `Download ${entry.targetName}, ${bytesText(entry.bytes.length)}`);
        actions.append(download);
        item.append(actions);
        addPlayer(library, item, actions, entry);
        item.append(listingOf(library, entry));
        return item;
    }

    // The KVL module of a result, as kvldump lists it: the header, order list and samples, and
    // below them one pattern at a time, chosen from a list. Made when first opened.
    function listingOf(library, entry) {
        const kvl = entry.direction === "modToKvl" ? entry.bytes : entry.source;
        const details = element("details", "listing");
        details.append(element("summary", "", "Show the KVL module as kvldump lists it"));
        let made = false;
        details.addEventListener("toggle", () => {
            if (made || !details.open) {
                return;
            }
            made = true;
            const head = library.listing(kvl, library.ListNoPatterns);
            const headText = element("pre", "listing-head", head.text || head.message);
            headText.tabIndex = 0;
            headText.setAttribute("aria-label", "Header, order list and samples");
            details.append(headText);
            const count = Number(/^Patterns: +(\d+) stored$/m.exec(head.text)?.[1] || 0);
            if (count === 0) {
                return;
            }
            const choice = element("p", "pattern-choice");
            const label = element("label", "", "Pattern ");
            const select = element("select", "pattern-select");
            for (let pattern = 0; pattern < count; pattern += 1) {
                const option = element("option", "", String(pattern));
                option.value = String(pattern);
                select.append(option);
            }
            label.append(select);
            choice.append(label, ` of ${count} stored`);
            const patternText = element("pre", "listing-pattern");
            patternText.tabIndex = 0;
            patternText.setAttribute("aria-label", "The pattern's rows");
            const show = () => {
                const shown = library.listing(kvl, Number(select.value));
                patternText.textContent = shown.text || shown.message;
            };
            select.addEventListener("change", show);
            show();
            details.append(choice, patternText);
        });
        return details;
    }

    // ---- Listening.

    // The player runs in an AudioWorklet, which a browser starts only for a page from a web
    // server: opened from disk, the page converts, lists and downloads, and says so.
    const canPlay = location.protocol === "http:" || location.protocol === "https:";
    const playNote = $("play-note");
    if (!canPlay) {
        playNote.hidden = false;
        playNote.textContent =
            "Playing is not possible here: this page was opened from disk, and browsers start " +
            "the player only for a page that a web server serves. Converting, listing and " +
            "downloading work as they are. To listen, put the page's folder on any web server, " +
            "or run a small one in it (python3 -m http.server) and open http://localhost:8000/.";
    }

    let playerReady = null;
    let nowPlaying = null; // { entry, what, state } of the sound being heard

    // chiptune3, loaded on the first Play only: it is large, and most visits never need it.
    function startPlayer() {
        playerReady ||= (async () => {
            const { ChiptuneJsPlayer } = await import("./player/chiptune3.js");
            const player = new ChiptuneJsPlayer({ repeatCount: 0 });
            await new Promise((resolve, reject) => {
                player.onInitialized(resolve);
                setTimeout(() => reject(new Error("the player did not start")), 15000);
            });
            await player.context.resume();
            player.onMetadata((meta) => nowPlaying?.heard(meta));
            player.onProgress((where) => nowPlaying?.moved(where));
            player.onEnded(() => nowPlaying?.ended());
            player.onError((error) => nowPlaying?.failed(error.type));
            return player;
        })().catch((error) => {
            playerReady = null;
            throw error;
        });
        return playerReady;
    }

    const clock = (seconds) => {
        const whole = Math.floor(seconds);
        return `${Math.floor(whole / 60)}:${String(whole % 60).padStart(2, "0")}`;
    };

    // Play buttons: for a MOD source, the source itself and its round trip (the KVL module made
    // from it, converted back to MOD); for a KVL source, the MOD module made from it.
    function addPlayer(library, item, actions, entry) {
        if (!canPlay) {
            return;
        }
        const sounds =
            entry.direction === "modToKvl"
                ? [
                      { what: "source", label: "Play the original", bytes: () => entry.source },
                      { what: "round-trip", label: "Play the round trip", bytes: () => roundTrip(library, entry) },
                  ]
                : [{ what: "converted", label: "Play the MOD module", bytes: () => entry.bytes }];
        const state = element("p", "player-state");
        state.setAttribute("aria-live", "polite");
        const heardList = element("ul", "heard");
        const stop = element("button", "stop", "Stop");
        stop.type = "button";
        stop.disabled = true;
        stop.addEventListener("click", async () => {
            (await playerReady)?.stop();
            if (nowPlaying?.entry === entry) {
                state.textContent = "Stopped.";
                nowPlaying = null;
            }
            stop.disabled = true;
        });
        for (const sound of sounds) {
            const button = element("button", "play", sound.label);
            button.type = "button";
            button.dataset.what = sound.what;
            button.addEventListener("click", () => play(entry, sound, state, heardList, stop));
            actions.append(button);
        }
        actions.append(stop);
        item.append(state, heardList);
    }

    function roundTrip(library, entry) {
        entry.roundTrip ||= library.convert(entry.bytes, "kvlToMod").bytes;
        return entry.roundTrip;
    }

    async function play(entry, sound, state, heardList, stop) {
        state.textContent = "Starting the player…";
        let player;
        try {
            player = await startPlayer();
        } catch (error) {
            state.textContent = `The player could not be started: ${error.message || error}`;
            return;
        }
        const label = sound.what === "round-trip" ? "the round trip" : sound.what === "source" ? "the original" : "the MOD module";
        nowPlaying = {
            entry,
            heard(meta) {
                const title = meta.title || "";
                let line = heardList.querySelector(`[data-what="${sound.what}"]`);
                if (!line) {
                    line = element("li");
                    line.dataset.what = sound.what;
                    heardList.append(line);
                }
                line.dataset.title = title;
                line.dataset.duration = String(meta.dur);
                line.dataset.orders = String(meta.totalOrders);
                line.textContent =
                    `${label[0].toUpperCase()}${label.slice(1)}: “${title}”, ` +
                    `${clock(meta.dur)} long, ${plural(meta.totalOrders, "order", "orders")}`;
                this.duration = meta.dur;
                state.textContent = `Playing ${label}.`;
            },
            moved(where) {
                state.dataset.position = String(where.pos);
                state.textContent =
                    `Playing ${label}: ${clock(where.pos)} of ${clock(this.duration || 0)}, ` +
                    `order ${where.order + 1}, row ${where.row}.`;
            },
            ended() {
                state.textContent = `Played ${label} to its end.`;
                stop.disabled = true;
            },
            failed(type) {
                state.textContent = `The player cannot play ${label} (${type}).`;
            },
        };
        delete state.dataset.position;
        delete state.dataset.sha256;
        state.dataset.what = sound.what;
        stop.disabled = false;
        const bytes = sound.bytes();
        player.play(bytes.slice().buffer);
        // Which bytes the player was given, for whoever checks that the round trip is not the
        // source again: their SHA-256.
        const digest = new Uint8Array(await crypto.subtle.digest("SHA-256", bytes));
        state.dataset.sha256 = [...digest].map((byte) => byte.toString(16).padStart(2, "0")).join("");
    }

    // ---- Download all, and clearing.

    // One zip of every converted file, each under its path, the names as the programs give
    // them; two files of one name keep apart by a number.
    downloadAll.addEventListener("click", () => {
        const files = {};
        for (const entry of converted) {
            let name = entry.target;
            for (let n = 2; name in files; n += 1) {
                const dot = entry.target.lastIndexOf(".");
                name = `${entry.target.slice(0, dot)} (${n})${entry.target.slice(dot)}`;
            }
            files[name] = entry.bytes;
        }
        const zip = fflate.zipSync(files, { level: 6 });
        const url = URL.createObjectURL(new Blob([zip], { type: "application/zip" }));
        blobUrls.push(url);
        const link = element("a");
        link.href = url;
        link.download = "veldran-converted.zip";
        document.body.append(link);
        link.click();
        link.remove();
        announce.textContent = `The zip of ${plural(converted.length, "file", "files")} is downloading.`;
    });

    clearButton.addEventListener("click", async () => {
        (await playerReady?.catch(() => null))?.stop();
        nowPlaying = null;
        for (const url of blobUrls) {
            URL.revokeObjectURL(url);
        }
        blobUrls = [];
        converted = [];
        resultsList.replaceChildren();
        downloadAll.disabled = true;
        clearButton.disabled = true;
        announce.textContent = "The list is cleared.";
        $("choose-files").focus();
    });
})();
