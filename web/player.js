// SPDX-License-Identifier: MIT
// The page's one player: whether this browser can play here, said before anyone presses Play,
// and the sound itself, which plays one module, or the original and the one converted back to
// MOD side by side at one moment, so that a switch between them is heard at once. The player's
// worklet (libopenmpt, large) is a script beside the page, player/veldran-player.js, loaded
// when Play is first pressed; it comes as a text that the page starts from a URL of its own
// making, which a page served from any folder and one opened from disk can both do.
"use strict";

const VeldranPlayer = (() => {
    const WorkletScript = "player/veldran-player.js";
    // A browser with no sound output (no sound server, no device) never settles resume().
    const ResumeWithin = 5000;

    // Whether this browser may play on this page, and if not, why, in a user's words.
    function ability() {
        if (!window.isSecureContext) {
            return {
                canPlay: false,
                why:
                    "Playing is not possible here: browsers play sound from a page like this one " +
                    "only when it is opened from disk, served by this computer itself " +
                    "(http://localhost/) or served over https://, and this page came over plain " +
                    "http:// from another address. Converting, listing and downloading work as " +
                    "they are.",
            };
        }
        if (typeof AudioContext === "undefined" || typeof AudioWorkletNode === "undefined") {
            return {
                canPlay: false,
                why:
                    "Playing is not possible in this browser: it has no AudioWorklet, which the " +
                    "player needs. Converting, listing and downloading work as they are; a " +
                    "current Firefox, Chrome, Edge or Safari plays.",
            };
        }
        return { canPlay: true, why: "" };
    }

    // The worklet's text, from the script beside the page, loaded once.
    let workletText = null;
    function loadWorkletText() {
        workletText ||= new Promise((resolve, reject) => {
            const script = document.createElement("script");
            script.src = WorkletScript;
            script.onload = () => resolve(self.VeldranPlayerWorklet);
            script.onerror = () => {
                workletText = null;
                reject(
                    new Error(
                        `the player was not found: it is the folder "player" beside this page, ` +
                            "and the page plays only where that folder is kept beside it"
                    )
                );
            };
            document.head.append(script);
        });
        return workletText;
    }

    const withinTime = (promise, milliseconds, why) =>
        Promise.race([
            promise,
            new Promise((resolve, reject) => setTimeout(() => reject(new Error(why)), milliseconds)),
        ]);

    // The player, started on the first Play: an AudioContext and the worklet's node in it.
    // `listener` hears every message the worklet sends.
    async function start(listener) {
        const text = await loadWorkletText();
        const context = new AudioContext();
        await withinTime(
            context.resume(),
            ResumeWithin,
            "the browser gives this page no sound output (is a sound device or sound server there?)"
        );
        // A page opened from disk has no origin of its own, and a worklet's script from its blob:
        // URL counts as another origin's, which a browser refuses; a data: URL is never refused.
        const opaque = location.protocol === "file:" || location.origin === "null";
        const url = opaque
            ? `data:text/javascript;charset=utf-8,${encodeURIComponent(text)}`
            : URL.createObjectURL(new Blob([text], { type: "text/javascript" }));
        try {
            await context.audioWorklet.addModule(url);
        } finally {
            if (!opaque) {
                URL.revokeObjectURL(url);
            }
        }
        const node = new AudioWorkletNode(context, "veldran-player", {
            numberOfInputs: 0,
            numberOfOutputs: 1,
            outputChannelCount: [2],
        });
        node.connect(context.destination);
        node.port.onmessage = (event) => listener(event.data);
        const send = (message, transfer) => node.port.postMessage(message, transfer || []);
        return {
            // Copies of the modules' bytes go to the worklet, which keeps them until the next load;
            // every message about them carries `token`.
            load(modules, token) {
                const buffers = modules.map((bytes) => bytes.slice().buffer);
                send({ cmd: "load", modules: buffers, token }, buffers);
            },
            choose: (index) => send({ cmd: "choose", index }),
            pause: () => send({ cmd: "pause" }),
            resume: () => send({ cmd: "resume" }),
            seek: (seconds) => send({ cmd: "seek", seconds }),
            where: () => send({ cmd: "where" }),
            unload: () => send({ cmd: "unload" }),
        };
    }

    return { ability, start };
})();
