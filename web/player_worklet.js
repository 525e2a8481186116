// SPDX-License-Identifier: MIT
// The page's player, in the browser's audio thread: libopenmpt (from the npm package chiptune3,
// whose build of it comes first in this worklet's script) renders up to two modules at once, the
// original and the one converted back to MOD, frame for frame alike, and only the one chosen is
// heard; so a switch between them changes what is heard at the very same moment of the song. It
// says where it is about 25 times a second, and at once when asked, and when the song ends.
//   messages in:  load {modules: [ArrayBuffer, ...], token}, choose {index}, pause, resume,
//                 seek {seconds}, where, unload
//   messages out: loaded {meta: [...]}, position {...}, ended, failed {why}, each with the token
//                 of the load it is about, so that the page tells an old song's last words
//                 from the new one's
"use strict";

const FramesPerQuantum = 128;
const PositionEvery = 0.04; // seconds of sound between two position messages
const StereoSeparationParam = 2; // OPENMPT_MODULE_RENDER_STEREOSEPARATION_PERCENT
const InterpolationFilterParam = 3; // OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH

let openmpt = null;
const openmptReady = libopenmpt().then((instance) => {
    openmpt = instance;
});

// A text for libopenmpt, on its heap; freed by the caller.
function cString(text) {
    const pointer = openmpt._malloc(text.length + 1);
    for (let i = 0; i < text.length; i += 1) {
        openmpt.HEAPU8[pointer + i] = text.charCodeAt(i) & 0x7f;
    }
    openmpt.HEAPU8[pointer + text.length] = 0;
    return pointer;
}

function setControl(module, key, value) {
    const keyText = cString(key);
    const valueText = cString(value);
    openmpt._openmpt_module_ctl_set(module, keyText, valueText);
    openmpt._free(valueText);
    openmpt._free(keyText);
}

function metadata(module, key) {
    const keyText = cString(key);
    const pointer = openmpt._openmpt_module_get_metadata(module, keyText);
    openmpt._free(keyText);
    const text = openmpt.UTF8ToString(pointer);
    openmpt._openmpt_free_string(pointer);
    return text;
}

// One module in libopenmpt, played once to its end, as an Amiga would resample it.
function openModule(buffer) {
    const bytes = new Uint8Array(buffer);
    const file = openmpt._malloc(bytes.length);
    openmpt.HEAPU8.set(bytes, file);
    const module = openmpt._openmpt_module_create_from_memory(file, bytes.length, 0, 0, 0);
    openmpt._free(file);
    if (module === 0) {
        return null;
    }
    setControl(module, "render.resampler.emulate_amiga", "1");
    setControl(module, "render.resampler.emulate_amiga_type", "a1200");
    openmpt._openmpt_module_set_repeat_count(module, 0);
    openmpt._openmpt_module_set_render_param(module, StereoSeparationParam, 100);
    openmpt._openmpt_module_set_render_param(module, InterpolationFilterParam, 0);
    return {
        module,
        left: openmpt._malloc(4 * FramesPerQuantum),
        right: openmpt._malloc(4 * FramesPerQuantum),
        ended: false,
        meta: {
            title: metadata(module, "title"),
            duration: openmpt._openmpt_module_get_duration_seconds(module),
            orders: openmpt._openmpt_module_get_num_orders(module),
        },
    };
}

function closeModule(opened) {
    openmpt._openmpt_module_destroy(opened.module);
    openmpt._free(opened.left);
    openmpt._free(opened.right);
}

class VeldranPlayer extends AudioWorkletProcessor {
    constructor() {
        super();
        this.modules = [];
        this.token = 0;
        this.chosen = 0;
        this.paused = false;
        this.sinceTold = 0;
        this.port.onmessage = (event) => this.take(event.data);
    }

    async take(message) {
        await openmptReady;
        switch (message.cmd) {
            case "load":
                this.unload();
                this.token = message.token;
                for (const buffer of message.modules) {
                    const opened = openModule(buffer);
                    if (!opened) {
                        this.unload();
                        this.say({ cmd: "failed", why: "libopenmpt cannot read it" });
                        return;
                    }
                    this.modules.push(opened);
                }
                this.chosen = 0;
                this.paused = false;
                this.say({ cmd: "loaded", meta: this.modules.map((opened) => opened.meta) });
                this.tell();
                break;
            case "choose":
                this.chosen = Math.min(message.index, this.modules.length - 1);
                this.tell();
                break;
            case "pause":
                this.paused = true;
                this.tell();
                break;
            case "resume":
                this.paused = false;
                break;
            case "seek":
                for (const opened of this.modules) {
                    openmpt._openmpt_module_set_position_seconds(opened.module, message.seconds);
                    opened.ended = false;
                }
                this.tell();
                break;
            case "where":
                this.tell();
                break;
            case "unload":
                this.unload();
                break;
        }
    }

    say(message) {
        this.port.postMessage({ ...message, token: this.token });
    }

    unload() {
        for (const opened of this.modules) {
            closeModule(opened);
        }
        this.modules = [];
    }

    tell() {
        const opened = this.modules[this.chosen];
        if (!opened) {
            return;
        }
        const module = opened.module;
        this.sinceTold = 0;
        this.say({
            cmd: "position",
            chosen: this.chosen,
            paused: this.paused,
            seconds: openmpt._openmpt_module_get_position_seconds(module),
            order: openmpt._openmpt_module_get_current_order(module),
            pattern: openmpt._openmpt_module_get_current_pattern(module),
            row: openmpt._openmpt_module_get_current_row(module),
            // Where each module is, heard or not: all at one moment of the song.
            everyone: this.modules.map((each) => openmpt._openmpt_module_get_position_seconds(each.module)),
        });
    }

    process(inputs, outputs) {
        const [left, right] = outputs[0];
        if (this.modules.length === 0 || this.paused || !openmpt) {
            return true;
        }
        // Every module renders each quantum, heard or not, so that all stay at one moment.
        for (const [index, opened] of this.modules.entries()) {
            if (opened.ended) {
                continue;
            }
            const frames = openmpt._openmpt_module_read_float_stereo(opened.module, sampleRate, left.length, opened.left, opened.right);
            if (frames === 0) {
                opened.ended = true;
                if (index === this.chosen) {
                    this.say({ cmd: "ended" });
                }
                continue;
            }
            if (index === this.chosen) {
                left.set(openmpt.HEAPF32.subarray(opened.left / 4, opened.left / 4 + frames));
                right.set(openmpt.HEAPF32.subarray(opened.right / 4, opened.right / 4 + frames));
            }
        }
        this.sinceTold += left.length / sampleRate;
        if (this.sinceTold >= PositionEvery) {
            this.tell();
        }
        return true;
    }
}

registerProcessor("veldran-player", VeldranPlayer);
