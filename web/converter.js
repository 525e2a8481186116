// SPDX-License-Identifier: MIT
// The library in the page: a file's bytes in; out, what veldran or kvl2mod would write for it
// and what they would say, with the file's name where they put it. The WebAssembly instance
// comes from veldran-core.js (VeldranCore). The page's modules live in the instance's memory:
// a file is copied in once, and each conversion writes its module straight into memory the page
// keeps there (the library's caller's-memory call), from which the page's downloads, pattern
// views and player take it; nothing is copied out until something outside wants the bytes. A
// WebAssembly memory grows and never shrinks, so release() puts the instance away for a fresh
// one, and the memory that the files took is the browser's again.
"use strict";

const VeldranConverter = (() => {
    // The C interface's numbers, which stay from version to version: the page's build puts them
    // before this script, as veldran.h states them (VeldranHeader).
    const Status = {
        Ok: VeldranHeader.VELDRAN_OK,
        BadArgument: VeldranHeader.VELDRAN_BAD_ARGUMENT,
        NotAModule: VeldranHeader.VELDRAN_NOT_A_MODULE,
        DoesNotFit: VeldranHeader.VELDRAN_DOES_NOT_FIT,
        NoMemory: VeldranHeader.VELDRAN_NO_MEMORY,
        TargetTooSmall: VeldranHeader.VELDRAN_TARGET_TOO_SMALL,
        InternalFault: VeldranHeader.VELDRAN_INTERNAL_FAULT,
    };
    // veldran_options: its size (two 32-bit fields) and what it wants, the losses.
    const OptionsSize = 8;
    const WantLosses = VeldranHeader.VELDRAN_WANT_LOSSES;
    const ListNoPatterns = VeldranHeader.VELDRAN_LIST_NO_PATTERNS;
    // veldran_song: where its module_size is, after size, channels, patterns, patterns_written,
    // samples and song_length, each 4 bytes.
    const SongModuleSizeAt = 24;
    // Room for a converted module beyond its source's size, which most conversions stay within:
    // a KVL module's header is 2,113 bytes longer than a MOD module's. A truncated source, whose
    // missing bodies the conversion fills, takes more, and the library says how much.
    const RoomBeyondSource = 4096;

    // What each direction reads and writes.
    const Directions = {
        modToKvl: { from: "MOD", to: "KVL" },
        kvlToMod: { from: "KVL", to: "MOD" },
    };

    const decoder = new TextDecoder("utf-8");
    const encoder = new TextEncoder();

    // A KVL module begins with its signature "KV"; whether it is sound, only the library says.
    function beginsLikeKvl(bytes) {
        return bytes.length >= 2 && bytes[0] === 0x4b && bytes[1] === 0x56;
    }

    function make(firstCore) {
        let core = firstCore;
        const heap = () => core.HEAPU8; // a new view whenever the memory grows
        const word = (pointer) => new Uint32Array(core.HEAPU8.buffer, pointer, 1)[0];

        // What every call of an instance uses, made once for it: the options (the losses, which
        // the page shows), a slot for the result, and the bytes given it when they are not yet
        // inside, in one block kept from call to call and grown when a file needs more.
        let kept = null;
        function keep() {
            const options = core._malloc(OptionsSize);
            const slot = core._malloc(4);
            if (options === 0 || slot === 0) {
                throw new Error("the converter has no memory for its first call");
            }
            new Uint32Array(core.HEAPU8.buffer, options, 2).set([OptionsSize, WantLosses]);
            kept = { options, slot, input: 0, capacity: 0 };
        }
        keep();

        // A module in the instance's memory, the page's until it frees it or the instance is
        // released: `view()` shows it where it is (anew each time, since a view dies when the
        // memory grows), `copy()` gives it as bytes of its own.
        class Held {
            constructor(pointer, length) {
                this.core = core;
                this.pointer = pointer;
                this.length = length;
            }
            view() {
                if (this.core !== core || this.pointer === 0) {
                    throw new Error("the module was released with the converter's memory");
                }
                return heap().subarray(this.pointer, this.pointer + this.length);
            }
            copy() {
                return this.view().slice();
            }
            free() {
                if (this.core === core && this.pointer !== 0) {
                    core._free(this.pointer);
                }
                this.pointer = 0;
            }
        }

        // `bytes` (a Held, or bytes of the page's) in the instance's memory: a Held where it is,
        // others copied into the kept input block. Null when the memory cannot be had.
        function inside(bytes) {
            if (bytes instanceof Held) {
                bytes.view();
                return { pointer: bytes.pointer, length: bytes.length };
            }
            if (bytes.length > kept.capacity) {
                core._free(kept.input);
                kept.capacity = 0;
                kept.input = core._malloc(bytes.length);
                if (kept.input === 0) {
                    return null;
                }
                kept.capacity = bytes.length;
            }
            heap().set(bytes, kept.input);
            return { pointer: kept.input, length: bytes.length };
        }

        // A copy of `bytes` that the page keeps in the instance's memory; null without room.
        function hold(bytes) {
            const pointer = core._malloc(Math.max(bytes.length, 1));
            if (pointer === 0) {
                return null;
            }
            heap().set(bytes, pointer);
            return new Held(pointer, bytes.length);
        }

        function text(pointer) {
            if (pointer === 0) {
                return "";
            }
            const bytes = heap();
            let end = pointer;
            while (bytes[end] !== 0) {
                end += 1;
            }
            return decoder.decode(bytes.subarray(pointer, end));
        }

        // What `call(pointer)` gives for `value` as a UTF-8 text in the instance's memory.
        function withText(value, call) {
            const bytes = encoder.encode(value);
            const pointer = core._malloc(bytes.length + 1);
            if (pointer === 0) {
                throw new Error("the page could not get memory for a name");
            }
            heap().set(bytes, pointer);
            heap()[pointer + bytes.length] = 0;
            try {
                return text(call(pointer));
            } finally {
                core._free(pointer);
            }
        }

        // A file's name as the programs name what they make of it, by their own code: the
        // extension replaced from the last "." of the last component on, or added where there
        // is none; mod.NAME (an Amiga module) gives NAME.KVL.
        function targetName(name, direction) {
            return withText(name, (pointer) => core._veldran_page_target_name(pointer, direction === "kvlToMod" ? 1 : 0));
        }

        // The `number`th free name of `name`, as kvl2mod takes one: "song (2).MOD".
        function numberedName(name, number) {
            return withText(name, (pointer) => core._veldran_page_numbered_name(pointer, number));
        }

        // Everything a result says, with the module `module` (a Held) it wrote, if any.
        function report(result, module) {
            const countSlot = core._malloc(8);
            try {
                const losses = [];
                for (let i = 0, n = core._veldran_result_loss_count(result); i < n; i += 1) {
                    const line = core._veldran_result_loss(result, i, countSlot, countSlot + 4);
                    const [kind, count] = new Uint32Array(core.HEAPU8.buffer, countSlot, 2);
                    losses.push({ kind, count, text: text(line) });
                }
                return {
                    status: core._veldran_result_status(result),
                    bytes: module,
                    // The programs' words, which the page speaks (page_words.cpp).
                    message: text(core._veldran_page_message(result)),
                    warning: text(core._veldran_page_warning(result)),
                    summary: text(core._veldran_result_summary(result)),
                    losses,
                };
            } finally {
                core._free(countSlot);
            }
        }

        // When the instance cannot even hold the file or its module, the page says so in words
        // of its own.
        const noRoom = (bytes) => ({
            status: Status.NoMemory,
            bytes: null,
            message: "",
            warning: "",
            summary: "",
            losses: [],
            noRoom: `cannot be converted here: the page could not get ${bytes.length} bytes of memory for it`,
        });

        // The result of `call` (a conversion into the caller's memory) in *slot.
        function resultOf(call, source, target, capacity) {
            new Uint32Array(core.HEAPU8.buffer, kept.slot, 1)[0] = 0;
            call(source.pointer, source.length, kept.options, target, capacity, kept.slot);
            return word(kept.slot);
        }

        // Converts `bytes` (a Held or the page's bytes) the given way into a block of its own
        // in the instance's memory, which the result's `bytes` holds: made as large as the
        // source and a little more, grown once to what the library says when that is too
        // small, and cut to the module's size.
        function convert(bytes, direction) {
            const call = direction === "modToKvl" ? core._veldran_mod_to_kvl_into : core._veldran_kvl_to_mod_into;
            const source = inside(bytes);
            let capacity = bytes.length + RoomBeyondSource;
            let target = source ? core._malloc(capacity) : 0;
            if (target === 0) {
                return noRoom(bytes);
            }
            let result = resultOf(call, source, target, capacity);
            if (core._veldran_result_status(result) === Status.TargetTooSmall) {
                capacity = word(core._veldran_result_song(result) + SongModuleSizeAt);
                core._veldran_result_free(result);
                core._free(target);
                target = core._malloc(capacity);
                if (target === 0) {
                    return noRoom(bytes);
                }
                // The source again: a Held where it is, the page's bytes into the kept block anew.
                result = resultOf(call, inside(bytes), target, capacity);
            }
            try {
                if (core._veldran_result_status(result) !== Status.Ok) {
                    core._free(target);
                    return report(result, null);
                }
                const size = word(core._veldran_result_song(result) + SongModuleSizeAt);
                // Cut to its size where it lies: the allocator shrinks a block in place.
                const pointer = core._realloc(target, Math.max(size, 1)) || target;
                return report(result, new Held(pointer, size));
            } finally {
                core._veldran_result_free(result);
            }
        }

        // The listing of a KVL module (a Held or the page's bytes), as kvldump prints it.
        function listing(bytes, part) {
            const source = inside(bytes);
            if (!source) {
                return { status: Status.NoMemory, text: "", message: "" };
            }
            new Uint32Array(core.HEAPU8.buffer, kept.slot, 1)[0] = 0;
            core._veldran_kvl_listing(source.pointer, source.length, part, kept.slot);
            const result = word(kept.slot);
            try {
                const sizeSlot = kept.slot;
                const start = core._veldran_result_bytes(result, sizeSlot);
                const size = word(sizeSlot);
                return {
                    status: core._veldran_result_status(result),
                    text: start === 0 ? "" : decoder.decode(heap().subarray(start, start + size)),
                    message: text(core._veldran_page_message(result)),
                };
            } finally {
                core._veldran_result_free(result);
            }
        }

        // What the library calls a file that is no module at all; said of an empty file too,
        // which the library is never given (it takes no size of 0).
        const unknownModuleType = convert(new Uint8Array(1), "modToKvl").message;

        // The direction a file's bytes choose, and the conversion that way: a KVL module begins
        // with "KV" and is sound; a MOD module has its signature where the layout puts it. A file
        // that begins with "KV" but is neither is a damaged KVL module, and kvl2mod's refusal
        // says what is wrong with it.
        // The file's bytes are kept in the instance's memory as the result's `source`, when it
        // converts; a refused file's are let go.
        function convertModule(bytes) {
            if (bytes.length === 0) {
                return { direction: null, empty: true };
            }
            const source = hold(bytes);
            if (!source) {
                return { direction: beginsLikeKvl(bytes) ? "kvlToMod" : "modToKvl", result: noRoom(bytes) };
            }
            const outcome = chooseWay(source);
            if (outcome.direction && outcome.result.status === Status.Ok) {
                outcome.source = source;
            } else {
                source.free();
            }
            return outcome;
        }

        function chooseWay(source) {
            const start = source.view().subarray(0, 2);
            let asKvl = null;
            if (beginsLikeKvl(start)) {
                asKvl = convert(source, "kvlToMod");
                if (asKvl.status !== Status.NotAModule) {
                    return { direction: "kvlToMod", result: asKvl };
                }
            }
            const asMod = convert(source, "modToKvl");
            if (asMod.status !== Status.NotAModule || !asKvl) {
                return { direction: asMod.status === Status.NotAModule ? null : "modToKvl", result: asMod };
            }
            return { direction: "kvlToMod", result: asKvl };
        }

        // The lines a run would print for the file `name`, the programs' words with the name
        // where each program puts it: veldran's after "NAME: ", kvl2mod's after "NAME " (or,
        // when memory ran out, before it). `problem` is a refusal or a warning; `report` the
        // summary line ("SOURCE -> TARGET: ...") and the loss lines of a verbose run.
        function sayings(name, converted) {
            if (!converted.direction) {
                const why = converted.empty ? "the file is empty" : "neither a MOD module nor a KVL module";
                return { problem: `${name}: ${unknownModuleType} (${why})`, refused: true };
            }
            const { direction, result } = converted;
            const said = { refused: result.status !== Status.Ok, warning: "", report: null };
            if (result.noRoom) {
                said.problem = `${name} ${result.noRoom}`;
            } else if (said.refused && direction === "modToKvl") {
                said.problem = `${name}: ${result.message}`;
            } else if (said.refused && result.status === Status.NoMemory) {
                said.problem = `${result.message} ${name}`;
            } else if (said.refused) {
                said.problem = `${name} ${result.message}`;
            } else {
                said.warning = result.warning ? `${name}: ${result.warning}` : "";
                said.report = {
                    summary: `${name} -> ${targetName(name, direction)}: ${result.summary}`,
                    losses: result.losses.map((loss) => loss.text),
                };
            }
            return said;
        }

        // The pattern view's legend: each KVL effect code beside the MOD effect it stands for.
        function effectLegend() {
            return text(core._veldran_page_effect_legend())
                .split("\n")
                .filter(Boolean)
                .map((line) => {
                    const [code, mod, ...name] = line.split(" ");
                    return { code, mod, name: name.join(" ") };
                });
        }

        // A fresh instance for the one in use, whose memory, and every Held in it, goes with it.
        // No call may be made until the promise is kept.
        async function release() {
            core = null;
            core = await VeldranCore();
            keep();
        }

        return {
            version: text(core._veldran_page_version()), // the programs', not the library's
            effectLegend,
            release,
            convertModule,
            convert,
            listing,
            sayings,
            targetName,
            numberedName,
            Status,
            ListNoPatterns,
            Directions,
        };
    }

    // The smallest module that uses a SIMD instruction: the library is built with SIMD, and a
    // browser without it fails inside the instance with words that mean nothing to a user.
    const simdProbe = new Uint8Array([
        0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0, 10, 10, 1, 8, 0, 65, 0, 253, 15, 253, 98, 11,
    ]);

    async function load() {
        if (typeof WebAssembly !== "object") {
            throw new Error("it has no WebAssembly, which the converter runs in (a current browser has it)");
        }
        if (!WebAssembly.validate(simdProbe)) {
            throw new Error(
                "its WebAssembly has no SIMD, which the converter is built with; a current Firefox, " +
                    "Chrome, Edge or Safari has it (in some, it is turned off in the settings)"
            );
        }
        return make(await VeldranCore());
    }

    return { load, Directions };
})();
