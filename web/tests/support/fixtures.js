// SPDX-License-Identifier: MIT
// The files the tests give the page, made here from the demo module (examples/demo.mod) and from
// what the programs make of it: each a case of the page's rules, named as a user might name it.
"use strict";
const fs = require("node:fs");
const path = require("node:path");
const programs = require("./programs");
const { where, realModules } = require("./setup");

const demo = () => fs.readFileSync(where.demo);

// The demo's KVL module, as veldran writes it.
const demoKvl = () => programs.convert("veldran", "demo.mod", demo()).target;

// MOD layout facts the cases need: where the order list starts, how big the header is.
const OrderList = 952;
const ModHeader = 1084;

// A MOD module whose order list names pattern 64: 65 patterns, one more than 4 channels hold.
function tooManyPatterns() {
    const bytes = Buffer.from(demo());
    bytes[OrderList] = 64;
    return bytes;
}

// The demo cut inside its first sample body: its three patterns (3 x 1024 bytes) are whole.
const truncated = () => demo().subarray(0, ModHeader + 3 * 1024 + 500);

// The largest MOD module there is: 31 samples of the most a sample header holds (65,535 words
// each), their bodies a noise of their own, and the demo's patterns: about 4 MB.
function largeModule() {
    const SampleHeaders = 20;
    const SampleHeaderSize = 30;
    const MostWords = 65535;
    const bytes = Buffer.from(demo().subarray(0, ModHeader + 3 * 1024));
    for (let sample = 0; sample < 31; sample += 1) {
        const at = SampleHeaders + SampleHeaderSize * sample;
        bytes.fill(0, at, at + SampleHeaderSize);
        bytes.write(`noise ${sample}`, at, "latin1");
        bytes.writeUInt16BE(MostWords, at + 22);
        bytes[at + 25] = 64; // volume
        bytes.writeUInt16BE(1, at + 28); // no loop: a length of one word
    }
    const bodies = Buffer.alloc(31 * MostWords * 2);
    let seed = 12345;
    for (let i = 0; i < bodies.length; i += 1) {
        seed = (seed * 1103515245 + 12345) >>> 0;
        bodies[i] = seed >>> 24;
    }
    return Buffer.concat([bytes, bodies]);
}

// Every case of a file that is not a sound module of either kind, or not whole.
function cases() {
    const kvl = demoKvl();
    return [
        { name: "notes.txt", bytes: Buffer.from("These are my notes, not a module.\n"), program: "veldran" },
        { name: "empty.mod", bytes: Buffer.alloc(0), program: "veldran" },
        { name: "cut.mod", bytes: truncated(), program: "veldran" },
        { name: "crowded.mod", bytes: tooManyPatterns(), program: "veldran" },
        { name: "short.KVL", bytes: kvl.subarray(0, kvl.length - 1), program: "kvl2mod" },
        { name: "stub.kvl", bytes: Buffer.concat([Buffer.from("KV"), Buffer.alloc(100)]), program: "kvl2mod" },
    ];
}

// The demo and the real modules, each under its own file name.
function modules() {
    return [where.demo, ...realModules()].map((file) => ({ name: path.basename(file), bytes: fs.readFileSync(file) }));
}

module.exports = { demo, demoKvl, cases, modules, largeModule };
