// SPDX-License-Identifier: MIT
// The page: files chosen or dropped, each converted by the library in this browser and shown as
// a row of the table of every file and as a result with its download, its pattern view and its
// sound. Nothing is sent anywhere; the results live in this page until it is closed or cleared.
"use strict";

(() => {
    const $ = (id) => document.getElementById(id);
    const announce = $("announce");
    const progress = $("progress");
    const resultsList = $("results");
    const downloadAll = $("download-all");
    const clearButton = $("clear");
    const overview = $("overview");
    const tableBody = document.querySelector("#files tbody");

    // Every file chosen since the page was opened or cleared, in the order chosen: what it is
    // called, what became of it, its row in the table and its card; `converted` are the files
    // that gave a target, with the target's name, and the target and the source as the
    // converter holds them in its memory (each a Held: view() shows it, copy() gives its bytes).
    let chosenFiles = [];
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
    // Words that only a screen reader says: what a control is for where the card around it
    // shows it to the eye (the file's name).
    const unseen = (text) => element("span", "unseen", text);
    const plural = (count, one, many) => `${count} ${count === 1 ? one : many}`;
    const bytesText = (count) => plural(count.toLocaleString("en"), "byte", "bytes");
    const sizeText = (count) =>
        count < 1024 ? bytesText(count) : count < 1048576 ? `${(count / 1024).toFixed(1)} KB` : `${(count / 1048576).toFixed(1)} MB`;

    // ---- The converter, loaded once: everything waits for it.

    let loaded = null; // the library, once it is ready
    const ready = VeldranConverter.load().then(
        (library) => {
            loaded = library;
            for (const id of ["version", "footer-version"]) {
                $(id).textContent = library.version;
            }
            $("loading").textContent = "Ready: choose or drop modules.";
            document.documentElement.dataset.ready = "true";
            performance.mark("veldran-ready");
            return library;
        },
        (error) => {
            $("loading").textContent = `This browser cannot run the converter: ${error.message || error}`;
            document.documentElement.dataset.ready = "failed";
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

    // A dropped folder is walked whole; a dropped file is taken as the browser offers it, which
    // a file system's entry of it may not give again (WebKit makes entries of files it holds in
    // memory alone, whose file() fails).
    async function droppedFiles(transfer) {
        const found = [];
        const folders = [];
        for (const item of transfer.items || []) {
            if (item.kind !== "file") {
                continue;
            }
            const entry = item.webkitGetAsEntry ? item.webkitGetAsEntry() : null;
            if (entry && entry.isDirectory) {
                folders.push(entry);
            } else {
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
        for (const entry of folders) {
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
    // them, and says how far it is. The status line counts every file on the page, this choice
    // and those before it alike, and names those not converted.
    function convertAll(files) {
        if (files.length === 0) {
            return;
        }
        queue = queue.then(async () => {
            const library = await ready;
            let last = null;
            progress.hidden = false;
            for (const [index, chosen] of files.entries()) {
                progress.textContent = `Converting ${index + 1} of ${files.length}: ${chosen.path}`;
                last = await convertOne(library, chosen);
                // A moment for the page between files, so that it answers while a folder converts.
                if (index % 8 === 7) {
                    await new Promise((resolve) => setTimeout(resolve, 0));
                }
            }
            progress.hidden = true;
            announce.textContent = chosenFiles.length === 1 ? last.line : statusLine();
            downloadAll.disabled = converted.length === 0;
            clearButton.disabled = false;
            showOverview();
        });
    }

    // The names of the files not converted, the first few of them when there are many.
    const NamedAtMost = 5;
    function statusLine() {
        const count = (outcome) => chosenFiles.filter((file) => file.outcome === outcome).length;
        const warned = count("warned");
        const refused = chosenFiles.filter((file) => file.outcome === "refused");
        const parts = [`${count("converted") + warned} converted`];
        if (warned) {
            parts.push(`${warned} of them from a truncated source`);
        }
        if (refused.length) {
            const names = refused.slice(0, NamedAtMost).map((file) => file.path);
            const more = refused.length > NamedAtMost ? ` and ${refused.length - NamedAtMost} more` : "";
            parts.push(`${refused.length} not converted (${names.join(", ")}${more})`);
        }
        return `${plural(chosenFiles.length, "file", "files")}: ${parts.join(", ")}.`;
    }

    async function convertOne(library, chosen) {
        const name = chosen.file.name;
        const file = { id: chosenFiles.length + 1, path: chosen.path, size: chosen.file.size, direction: null, lossCount: 0 };
        chosenFiles.push(file);
        let bytes;
        try {
            bytes = new Uint8Array(await chosen.file.arrayBuffer());
        } catch (error) {
            const line = `${name} cannot be read: ${error.message || error}`;
            return placed(file, "refused", problemCard(file, line), line);
        }
        const outcome = library.convertModule(bytes);
        const said = library.sayings(name, outcome);
        file.direction = outcome.direction;
        if (said.refused) {
            return placed(file, "refused", problemCard(file, said.problem), said.problem);
        }
        const direction = outcome.direction;
        const entry = {
            path: chosen.path,
            target: library.targetName(chosen.path, direction),
            targetName: library.targetName(name, direction),
            bytes: outcome.result.bytes,
            source: outcome.source,
            direction,
        };
        converted.push(entry);
        file.lossCount = said.report.losses.length;
        const line = said.warning || `${name} converted into ${entry.targetName}.`;
        return placed(file, said.warning ? "warned" : "converted", resultCard(library, file, entry, said), line);
    }

    // A file's card in the list and its row in the table, both shown or hidden by the filter.
    function placed(file, outcome, card, line) {
        file.outcome = outcome;
        file.card = card;
        file.row = tableRow(file);
        resultsList.append(card);
        return { outcome, line };
    }

    // ---- The table of every file, its order and its filter.

    const Results = { converted: "converted", warned: "converted, source truncated", refused: "not converted" };
    const Filters = {
        all: () => true,
        refused: (file) => file.outcome === "refused",
        lossy: (file) => file.outcome === "warned" || (file.outcome === "converted" && file.lossCount > 0),
        converted: (file) => file.outcome !== "refused",
    };

    // The losses in a word: "none", "3 kinds", "truncated"; a file not converted has none to say.
    function lossWord(file) {
        if (file.outcome === "refused") {
            return "–";
        }
        const kinds = file.lossCount ? plural(file.lossCount, "kind", "kinds") : "";
        if (file.outcome === "warned") {
            return kinds ? `truncated, ${kinds}` : "truncated";
        }
        return kinds || "none";
    }

    function tableRow(file) {
        const row = element("tr", `row-${file.outcome}`);
        const nameCell = element("td", "file-name");
        const link = element("a", "", file.path);
        link.href = `#${file.card.id}`;
        link.addEventListener("click", (event) => {
            event.preventDefault();
            file.card.scrollIntoView({ block: "start" });
            file.card.querySelector("h3").focus();
        });
        nameCell.append(link);
        const direction = file.direction ? VeldranConverter.Directions[file.direction] : null;
        row.append(
            nameCell,
            element("td", "", direction ? `${direction.from} to ${direction.to}` : "neither"),
            element("td", "file-result", Results[file.outcome]),
            element("td", "file-losses", lossWord(file)),
            element("td", "number", sizeText(file.size))
        );
        return row;
    }

    const SortKeys = {
        order: (file) => file.id,
        name: (file) => file.path.toLowerCase(),
        direction: (file) => (file.direction ? VeldranConverter.Directions[file.direction].from : "~"),
        result: (file) => ["refused", "warned", "converted"].indexOf(file.outcome),
        losses: (file) => (file.outcome === "refused" ? -1 : file.lossCount + (file.outcome === "warned" ? 1000 : 0)),
        size: (file) => file.size,
    };
    let sorting = { key: "order", ascending: true };
    let showing = "all";

    function showOverview() {
        overview.hidden = chosenFiles.length === 0;
        const key = SortKeys[sorting.key];
        const sign = sorting.ascending ? 1 : -1;
        const sorted = [...chosenFiles].sort((a, b) => {
            const x = key(a);
            const y = key(b);
            return (x < y ? -1 : x > y ? 1 : 0) * sign || a.id - b.id;
        });
        tableBody.replaceChildren(...sorted.map((file) => file.row));
        for (const file of chosenFiles) {
            const shown = Filters[showing](file);
            file.row.hidden = !shown;
            file.card.hidden = !shown;
        }
        for (const [name, test] of Object.entries(Filters)) {
            overview.querySelector(`[data-count="${name}"]`).textContent = `(${chosenFiles.filter(test).length})`;
        }
        for (const header of overview.querySelectorAll("th")) {
            if (header.querySelector("button").dataset.sort === sorting.key) {
                header.setAttribute("aria-sort", sorting.ascending ? "ascending" : "descending");
            } else {
                header.removeAttribute("aria-sort");
            }
        }
    }

    for (const button of overview.querySelectorAll("th button")) {
        button.addEventListener("click", () => {
            const key = button.dataset.sort;
            sorting = { key, ascending: sorting.key === key ? !sorting.ascending : true };
            showOverview();
        });
    }
    for (const radio of overview.querySelectorAll('input[name="show"]')) {
        radio.addEventListener("change", () => {
            showing = radio.value;
            showOverview();
        });
    }

    // ---- Results.

    function cardFor(file, outcome) {
        const item = element("li", "result");
        item.id = `result-${file.id}`;
        const heading = element("h3", "result-name", file.path);
        heading.tabIndex = -1;
        if (file.direction) {
            const { from, to } = VeldranConverter.Directions[file.direction];
            heading.append(" ", element("span", "direction", `${from} to ${to}`));
        }
        heading.append(" ", element("span", `outcome outcome-${outcome}`, Results[outcome]));
        item.append(heading);
        return item;
    }

    function problemCard(file, line) {
        const item = cardFor(file, "refused");
        item.classList.add("refused");
        const problem = element("p", "problem");
        problem.append(element("strong", "problem-lead", "Not converted: "), element("span", "problem-text", line));
        item.append(problem);
        return item;
    }

    function resultCard(library, file, entry, said) {
        const item = cardFor(file, said.warning ? "warned" : "converted");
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
            // A truncated source lost what the file did not hold, which the warning says.
            const none = said.warning
                ? "Apart from the missing end of the file, the conversion reports no loss."
                : "The conversion reports no loss.";
            report.append(element("p", "no-loss", none));
        }
        item.append(report);

        const actions = element("div", "actions");
        const url = URL.createObjectURL(new Blob([entry.bytes.view()], { type: "application/octet-stream" }));
        blobUrls.push(url);
        const download = element("a", "button download", `Download ${entry.targetName}`);
        download.href = url;
        download.download = entry.targetName;
        download.append(unseen(`, ${bytesText(entry.bytes.length)}`));
        actions.append(download);
        item.append(actions);
        const view = patternView(library, entry);
        addPlayer(library, item, actions, entry, view);
        item.append(view.details);
        return item;
    }

    // ---- The pattern view: the KVL module of a result as a tracker shows it, the header, order
    // list and samples, and below them one pattern at a time, chosen from a list; the row being
    // played is marked, and the view follows the song. Made when first opened.

    let legendRows = null;
    function legendOf(library) {
        legendRows ||= library.effectLegend();
        const legend = element("details", "legend");
        legend.append(element("summary", "", "How to read the cells"));
        legend.append(
            element(
                "p",
                "",
                "Each cell is a note (C-2 is C in octave 2), the sample it plays (01), its volume " +
                    "(40, in hex; a MOD module sets it with effect C) and an effect with its " +
                    "parameter (B04 is effect B with parameter 04). ---, .. and ... are empty. The " +
                    "effects are numbered as the KVL module numbers them; a tracker shows a MOD " +
                    "module's effects by the MOD numbers beside them here."
            )
        );
        const table = element("table", "legend-table");
        const caption = element("caption", "", "Effects in both numberings");
        const head = element("tr");
        for (const title of ["KVL effect", "MOD effect", "What it does"]) {
            const cell = element("th", "", title);
            cell.scope = "col";
            head.append(cell);
        }
        const body = element("tbody");
        for (const { code, mod, name } of legendRows) {
            const row = element("tr");
            row.append(element("td", "", code), element("td", "", mod), element("td", "", name));
            body.append(row);
        }
        const thead = element("thead");
        thead.append(head);
        table.append(caption, thead, body);
        legend.append(table);
        return legend;
    }

    // A block of text that a keyboard can scroll, named for a screen reader by its caption.
    let viewCount = 0;
    function scrollingText(className, caption) {
        viewCount += 1;
        const frame = element("figure", `listing-frame ${className}-frame`);
        const title = element("figcaption", "listing-caption", caption);
        title.id = `listing-caption-${viewCount}`;
        const region = element("div", "listing-scroll");
        region.tabIndex = 0;
        region.setAttribute("role", "region");
        region.setAttribute("aria-labelledby", title.id);
        const text = element("pre", className);
        region.append(text);
        frame.append(title, region);
        return { frame, text, title };
    }

    function patternView(library, entry) {
        const kvl = entry.direction === "modToKvl" ? entry.bytes : entry.source;
        const details = element("details", "listing");
        const summary = element("summary", "", "Show the pattern view");
        summary.append(unseen(` of ${entry.path}`));
        details.append(summary);
        const view = { details, opened: false, playing: null, follow: null, show: null };
        details.addEventListener("toggle", () => {
            if (view.opened || !details.open) {
                return;
            }
            view.opened = true;
            const head = library.listing(kvl, library.ListNoPatterns);
            const headView = scrollingText("listing-head", "The song: title, order list and samples");
            headView.text.textContent = head.text || head.message;
            details.append(headView.frame);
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
            const followLabel = element("label", "follow");
            const follow = element("input");
            follow.type = "checkbox";
            follow.checked = true;
            followLabel.append(follow, " follow the song while it plays");
            choice.append(label, ` of ${count} stored `, followLabel);
            const patternView = scrollingText("listing-pattern", "Pattern 0, row by row");
            let rows = new Map();
            const show = () => {
                const shown = library.listing(kvl, Number(select.value));
                const text = shown.text || shown.message;
                patternView.title.textContent = `Pattern ${select.value}, row by row`;
                // One span a line, so that the row being played can be marked; the text stays
                // the listing's, line for line.
                rows = new Map();
                const lines = text.split(/(?<=\n)/);
                patternView.text.replaceChildren(
                    ...lines.map((line) => {
                        const span = element("span", "line", line);
                        const row = /^ *(\d+) \|/.exec(line);
                        if (row) {
                            rows.set(Number(row[1]), span);
                        }
                        return span;
                    })
                );
                view.marked = null;
            };
            select.addEventListener("change", show);
            show();
            view.follow = follow;
            // Marks row `row` of pattern `pattern` as the one being played (none: null).
            view.mark = (pattern, row) => {
                if (pattern !== null && follow.checked && String(pattern) !== select.value && pattern < count) {
                    select.value = String(pattern);
                    show();
                }
                const span = pattern !== null && String(pattern) === select.value ? rows.get(row) : null;
                if (span === view.marked) {
                    return;
                }
                view.marked?.classList.remove("playing");
                view.marked?.removeAttribute("aria-current");
                view.marked = span || null;
                if (span) {
                    span.classList.add("playing");
                    span.setAttribute("aria-current", "true");
                    if (follow.checked) {
                        const region = span.parentElement.parentElement;
                        const top = span.offsetTop - region.offsetTop;
                        if (top < region.scrollTop || top > region.scrollTop + region.clientHeight - span.offsetHeight) {
                            region.scrollTop = Math.max(0, top - region.clientHeight / 3);
                        }
                    }
                }
            };
            details.append(choice, patternView.frame, legendOf(library));
        });
        view.mark = () => {};
        return view;
    }

    // ---- Listening: one player for the whole page.

    const playNote = $("play-note");
    const playing = VeldranPlayer.ability();
    if (!playing.canPlay) {
        playNote.hidden = false;
        playNote.textContent = playing.why;
    }

    let player = null; // the started player, once Play was first pressed
    let starting = null;
    let nowPlaying = null; // the card being heard: its controls, what it plays, where it is
    let loads = 0; // the token of each load, to tell its messages from an earlier one's

    function startPlayer() {
        starting ||= VeldranPlayer.start((message) => {
            if (nowPlaying && message.token === nowPlaying.token) {
                hear(nowPlaying, message);
            }
        }).then(
            (started) => (player = started),
            (error) => {
                starting = null;
                throw error;
            }
        );
        return starting;
    }

    const clock = (seconds) => {
        const whole = Math.floor(seconds);
        return `${Math.floor(whole / 60)}:${String(whole % 60).padStart(2, "0")}`;
    };

    // For a MOD source, the original and the KVL module made from it converted back to MOD,
    // heard side by side; for a KVL source, the MOD module made from it.
    function soundsOf(library, entry) {
        if (entry.direction !== "modToKvl") {
            return [{ what: "converted", label: "the MOD module", button: "Play the MOD module", bytes: () => entry.bytes }];
        }
        return [
            { what: "source", label: "the original", button: "Play the original", bytes: () => entry.source },
            { what: "round-trip", label: "the one converted back to MOD", button: "Play it converted back to MOD", bytes: () => roundTrip(library, entry) },
        ];
    }

    function roundTrip(library, entry) {
        entry.roundTrip ||= library.convert(entry.bytes, "kvlToMod").bytes;
        return entry.roundTrip;
    }

    // A card's Play buttons and, while it is the one heard, its player: pause and resume, stop,
    // the switch between the original and the one converted back, and the position, which
    // seeks. The state line (a live region) changes only when the sound starts, pauses, stops
    // or ends; the position is shown beside it and is not announced.
    function addPlayer(library, item, actions, entry, view) {
        if (!playing.canPlay) {
            return;
        }
        const sounds = soundsOf(library, entry);
        const controls = { item, entry, view, sounds, buttons: [] };
        for (const [index, sound] of sounds.entries()) {
            const button = element("button", "play", sound.button);
            button.type = "button";
            button.dataset.what = sound.what;
            button.append(unseen(` of ${entry.path}`));
            button.addEventListener("click", () => play(controls, index));
            controls.buttons.push(button);
            actions.append(button);
        }
        const panel = element("div", "player");
        panel.hidden = true;
        const buttons = element("div", "player-buttons");
        const pause = element("button", "pause");
        pause.type = "button";
        pause.append(element("span", "pause-word", "Pause"), unseen(` ${entry.path}`));
        pause.addEventListener("click", () => (controls.paused ? resume(controls) : pausePlayer(controls)));
        const stop = element("button", "stop", "Stop");
        stop.type = "button";
        stop.append(unseen(` ${entry.path}`));
        stop.addEventListener("click", () => stopPlayer(controls, "Stopped."));
        buttons.append(pause, stop);
        if (sounds.length > 1) {
            const choice = element("div", "switch");
            choice.setAttribute("role", "group");
            choice.setAttribute("aria-label", "What you hear");
            controls.choices = sounds.map((sound, index) => {
                const button = element("button", "choice", index === 0 ? "The original" : "Converted back to MOD");
                button.type = "button";
                button.append(unseen(` of ${entry.path}`));
                button.dataset.what = sound.what;
                button.setAttribute("aria-pressed", "false");
                button.addEventListener("click", () => choose(controls, index));
                choice.append(button);
                return button;
            });
            buttons.append(choice);
        }
        const where = element("p", "position");
        const seekLabel = element("label", "seek-label", "Position");
        const seek = element("input", "seek");
        seek.type = "range";
        seek.min = "0";
        seek.max = "0";
        seek.step = "0.1";
        seek.value = "0";
        seek.id = `seek-${item.id}`;
        seekLabel.htmlFor = seek.id;
        const time = element("span", "time");
        where.append(seekLabel, seek, time);
        seek.addEventListener("input", () => {
            player?.seek(Number(seek.value));
            controls.seeking = performance.now();
        });
        panel.append(buttons, where);
        const state = element("p", "player-state");
        state.setAttribute("role", "status");
        state.setAttribute("aria-live", "polite");
        const wait = element("p", "player-wait");
        const heardList = element("ul", "heard");
        Object.assign(controls, { panel, pause, stop, seek, time, state, wait, heardList });
        item.append(state, wait, panel, heardList);
    }

    // Whatever the previous card was doing, it is no longer heard: its controls go back to Play.
    function letGo(controls) {
        controls.panel.hidden = true;
        controls.item.classList.remove("is-playing");
        controls.view.mark(null, 0);
        delete controls.panel.dataset.seconds;
    }

    async function play(controls, index) {
        if (nowPlaying && nowPlaying !== controls) {
            nowPlaying.state.textContent = "";
            letGo(nowPlaying);
        }
        nowPlaying = controls;
        controls.chosen = index;
        controls.paused = false;
        controls.ended = false;
        controls.wait.textContent = player ? "" : "Starting the player…";
        try {
            await startPlayer();
        } catch (error) {
            if (nowPlaying === controls) {
                controls.wait.textContent = "";
                controls.state.textContent = `The player could not be started: ${error.message || error}`;
                nowPlaying = null;
            }
            return;
        }
        controls.wait.textContent = "";
        if (nowPlaying !== controls) {
            return;
        }
        const modules = controls.sounds.map((sound) => sound.bytes().copy());
        loads += 1;
        controls.token = loads;
        player.load(modules, controls.token);
        player.choose(index);
        // Which bytes the player was given, for whoever checks that the one converted back is
        // not the original again: their SHA-256, each.
        const digests = await Promise.all(modules.map((bytes) => crypto.subtle.digest("SHA-256", bytes)));
        controls.panel.dataset.sha256 = digests
            .map((digest) => [...new Uint8Array(digest)].map((byte) => byte.toString(16).padStart(2, "0")).join(""))
            .join(" ");
    }

    function heardLine(controls, sound, meta) {
        let line = controls.heardList.querySelector(`[data-what="${sound.what}"]`);
        if (!line) {
            line = element("li");
            line.dataset.what = sound.what;
            controls.heardList.append(line);
        }
        line.dataset.title = meta.title;
        line.dataset.duration = String(meta.duration);
        line.dataset.orders = String(meta.orders);
        const label = sound.label[0].toUpperCase() + sound.label.slice(1);
        line.textContent = `${label}: “${meta.title}”, ${clock(meta.duration)} long, ${plural(meta.orders, "order", "orders")}`;
    }

    function showChoice(controls) {
        for (const [index, button] of (controls.choices || []).entries()) {
            button.setAttribute("aria-pressed", String(index === controls.chosen));
        }
        controls.panel.dataset.chosen = controls.sounds[controls.chosen].what;
    }

    function hear(controls, message) {
        switch (message.cmd) {
            case "loaded": {
                for (const [index, meta] of message.meta.entries()) {
                    heardLine(controls, controls.sounds[index], meta);
                }
                controls.duration = message.meta[controls.chosen].duration;
                controls.seek.max = String(controls.duration);
                controls.panel.hidden = false;
                controls.item.classList.add("is-playing");
                controls.pause.firstChild.textContent = "Pause";
                showChoice(controls);
                controls.state.textContent = `Playing ${controls.sounds[controls.chosen].label} of ${controls.entry.path}.`;
                break;
            }
            case "position": {
                const panel = controls.panel;
                panel.dataset.seconds = String(message.seconds);
                panel.dataset.pattern = String(message.pattern);
                panel.dataset.row = String(message.row);
                panel.dataset.order = String(message.order);
                panel.dataset.everyone = message.everyone.join(" ");
                // While the bar is dragged, the worklet's older positions would pull it back.
                if (!controls.seeking || performance.now() - controls.seeking > 300) {
                    controls.seek.value = String(message.seconds);
                }
                const at = `${clock(message.seconds)} of ${clock(controls.duration || 0)}`;
                controls.seek.setAttribute("aria-valuetext", at);
                controls.time.textContent = `${at}, order ${message.order}, pattern ${message.pattern}, row ${message.row}`;
                controls.view.mark(message.pattern, message.row);
                break;
            }
            case "ended":
                controls.ended = true;
                controls.state.textContent = `Played ${controls.sounds[controls.chosen].label} of ${controls.entry.path} to its end.`;
                controls.view.mark(null, 0);
                break;
            case "failed":
                controls.state.textContent = `The player cannot play ${controls.sounds[controls.chosen].label}: ${message.why}.`;
                letGo(controls);
                nowPlaying = null;
                break;
        }
    }

    function pausePlayer(controls) {
        if (nowPlaying !== controls || controls.ended) {
            return;
        }
        player.pause();
        controls.paused = true;
        controls.pause.firstChild.textContent = "Resume";
        controls.state.textContent = `Paused at ${clock(Number(controls.panel.dataset.seconds || 0))}.`;
    }

    function resume(controls) {
        if (nowPlaying !== controls) {
            return;
        }
        player.resume();
        controls.paused = false;
        controls.pause.firstChild.textContent = "Pause";
        controls.state.textContent = `Playing ${controls.sounds[controls.chosen].label} of ${controls.entry.path}.`;
    }

    // The switch: the other module is heard from the moment it is pressed, where the song is.
    function choose(controls, index) {
        if (nowPlaying !== controls || index === controls.chosen) {
            return;
        }
        controls.chosen = index;
        player.choose(index);
        showChoice(controls);
    }

    function stopPlayer(controls, words) {
        if (nowPlaying !== controls) {
            return;
        }
        player?.unload();
        controls.state.textContent = words;
        letGo(controls);
        nowPlaying = null;
    }

    // ---- Download all, and clearing.

    const zipProgress = $("zip-progress");
    const zipBar = $("zip-bar");
    let zipping = null;

    // One zip of every converted file, each under its path, the names as the programs give
    // them; two files of one name keep apart by a number. Made in a worker, which says after
    // each file how far it is.
    downloadAll.addEventListener("click", () => {
        if (zipping) {
            return;
        }
        const names = new Set();
        const files = converted.map((entry) => {
            let name = entry.target;
            for (let n = 2; names.has(name); n += 1) {
                name = loaded.numberedName(entry.target, n);
            }
            names.add(name);
            // A copy, handed over whole: cloning many arrays for the worker would cost the page
            // more than copying them.
            return { name, bytes: entry.bytes.copy() };
        });
        const url = URL.createObjectURL(new Blob([self.VeldranZipWorker], { type: "text/javascript" }));
        const worker = new Worker(url);
        URL.revokeObjectURL(url);
        zipping = worker;
        downloadAll.disabled = true;
        zipProgress.hidden = false;
        zipBar.max = files.length;
        zipBar.value = 0;
        $("zip-count").textContent = `0 of ${files.length}`;
        const finish = () => {
            worker.terminate();
            zipping = null;
            zipProgress.hidden = true;
            downloadAll.disabled = converted.length === 0;
        };
        worker.onmessage = ({ data }) => {
            if (zipping !== worker) {
                return;
            }
            if (data.done !== undefined) {
                zipBar.value = data.done;
                $("zip-count").textContent = `${data.done} of ${data.of}`;
                return;
            }
            finish();
            if (data.failed) {
                announce.textContent = `The zip could not be made: ${data.failed}`;
                return;
            }
            const zipUrl = URL.createObjectURL(data.zip);
            blobUrls.push(zipUrl);
            const link = element("a");
            link.href = zipUrl;
            link.download = "veldran-converted.zip";
            document.body.append(link);
            link.click();
            link.remove();
            announce.textContent = `The zip of ${plural(files.length, "file", "files")} is downloading.`;
        };
        worker.onerror = (event) => {
            finish();
            announce.textContent = `The zip could not be made: ${event.message}`;
        };
        worker.postMessage({ files }, files.map((file) => file.bytes.buffer));
    });

    // Everything of the files goes: the cards, the table, the downloads' memory, the sound.
    clearButton.addEventListener("click", async () => {
        // After the files being converted, and before the next: the converter gives its memory
        // back in between.
        const cleared = queue.then(async () => (await ready).release());
        queue = cleared.catch(() => {});
        await queue;
        if (nowPlaying) {
            stopPlayer(nowPlaying, "");
        }
        player?.unload();
        zipping?.terminate();
        zipping = null;
        zipProgress.hidden = true;
        for (const url of blobUrls) {
            URL.revokeObjectURL(url);
        }
        blobUrls = [];
        converted = [];
        chosenFiles = [];
        resultsList.replaceChildren();
        tableBody.replaceChildren();
        overview.hidden = true;
        downloadAll.disabled = true;
        clearButton.disabled = true;
        announce.textContent = "The list is cleared.";
        $("choose-files").focus();
    });
})();
