// SPDX-License-Identifier: MIT
// The library in the page: a file's bytes in; out, what veldran or kvl2mod would write for it
// and what they would say, with the file's name where they put it. The WebAssembly instance
// comes from veldran-core.js (VeldranCore). Each call copies the bytes into the instance's
// memory, calls the C interface, copies the result out and frees everything it made there, so
// that the instance holds nothing of a file between calls.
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

    function make(core) {
        const heap = () => core.HEAPU8; // a new view whenever the memory grows

        // The options of every conversion, made once: the losses, which the page shows.
        const options = core._malloc(OptionsSize);
        if (options !== 0) {
            new Uint32Array(core.HEAPU8.buffer, options, 2).set([OptionsSize, WantLosses]);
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

        // Calls `call(pointer, size, resultSlot)` on a copy of `bytes` in the instance's memory
        // and hands the result to `take`; frees the copy and the result whatever happens.
        function withResult(bytes, call, take) {
            const source = core._malloc(bytes.length);
            const slot = core._malloc(4);
            if (source === 0 || slot === 0) {
                core._free(source);
                core._free(slot);
                return null;
            }
            heap().set(bytes, source);
            new Uint32Array(core.HEAPU8.buffer, slot, 1)[0] = 0;
            let result = 0;
            try {
                call(source, bytes.length, slot);
                result = new Uint32Array(core.HEAPU8.buffer, slot, 1)[0];
                return take(result);
            } finally {
                core._veldran_result_free(result);
                core._free(slot);
                core._free(source);
            }
        }

        // Everything a conversion's result holds, its bytes copied out of the instance.
        function report(result) {
            const sizeSlot = core._malloc(4);
            const countSlot = core._malloc(8);
            try {
                const start = core._veldran_result_bytes(result, sizeSlot);
                const size = new Uint32Array(core.HEAPU8.buffer, sizeSlot, 1)[0];
                const losses = [];
                for (let i = 0, n = core._veldran_result_loss_count(result); i < n; i += 1) {
                    const line = core._veldran_result_loss(result, i, countSlot, countSlot + 4);
                    const [kind, count] = new Uint32Array(core.HEAPU8.buffer, countSlot, 2);
                    losses.push({ kind, count, text: text(line) });
                }
                return {
                    status: core._veldran_result_status(result),
                    bytes: start === 0 ? null : heap().slice(start, start + size),
                    // The programs' words, which the page speaks (page_words.cpp).
                    message: text(core._veldran_page_message(result)),
                    warning: text(core._veldran_page_warning(result)),
                    summary: text(core._veldran_result_summary(result)),
                    losses,
                };
            } finally {
                core._free(countSlot);
                core._free(sizeSlot);
            }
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

        // When the instance cannot even hold a copy of the file, the library is never asked, and
        // the page says so in words of its own.
        const noRoom = (bytes) => ({
            status: Status.NoMemory,
            bytes: null,
            message: "",
            warning: "",
            summary: "",
            losses: [],
            noRoom: `cannot be converted here: the page could not get ${bytes.length} bytes of memory for it`,
        });

        function convert(bytes, direction) {
            const convertWith =
                direction === "modToKvl" ? core._veldran_mod_to_kvl : core._veldran_kvl_to_mod;
            const call = (source, size, slot) => convertWith(source, size, options, slot);
            return (options !== 0 && withResult(bytes, call, report)) || noRoom(bytes);
        }

        function listing(bytes, part) {
            const listed = withResult(
                bytes,
                (source, size, slot) => core._veldran_kvl_listing(source, size, part, slot),
                report
            );
            if (!listed) {
                return { status: Status.NoMemory, text: "", message: "" };
            }
            const textOf = listed.bytes ? decoder.decode(listed.bytes) : "";
            return { status: listed.status, text: textOf, message: listed.message };
        }

        // What the library calls a file that is no module at all; said of an empty file too,
        // which the library is never given (it takes no size of 0).
        const unknownModuleType = convert(new Uint8Array(1), "modToKvl").message;

        // The direction a file's bytes choose, and the conversion that way: a KVL module begins
        // with "KV" and is sound; a MOD module has its signature where the layout puts it. A file
        // that begins with "KV" but is neither is a damaged KVL module, and kvl2mod's refusal
        // says what is wrong with it.
        function convertModule(bytes) {
            if (bytes.length === 0) {
                return { direction: null, empty: true };
            }
            let asKvl = null;
            if (beginsLikeKvl(bytes)) {
                asKvl = convert(bytes, "kvlToMod");
                if (asKvl.status !== Status.NotAModule) {
                    return { direction: "kvlToMod", result: asKvl };
                }
            }
            const asMod = convert(bytes, "modToKvl");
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

        return {
            version: text(core._veldran_page_version()), // the programs', not the library's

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

    async function load() {
        return make(await VeldranCore());
    }

    return { load, Directions };
})();
