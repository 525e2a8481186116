// SPDX-License-Identifier: MIT
// The programs, run as a user runs them, for what the page must match: each in a folder of its
// own with the file under the page's name for it, with -v so that the report is printed.
"use strict";
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { spawnSync } = require("node:child_process");
const { where } = require("./setup");

function run(program, args, cwd) {
    const ran = spawnSync(path.join(where.programs, program), args, { cwd, encoding: "latin1" });
    if (ran.error) {
        throw ran.error;
    }
    return { code: ran.status, stdout: ran.stdout, stderr: ran.stderr };
}

const sourceExtension = { veldran: ".MOD", kvl2mod: ".KVL" };

// `program -v NAME` on `bytes` kept as the file NAME (as NAME.MOD or NAME.KVL when NAME has no
// ".", as the program would read it). Gives what it printed and the file it wrote, if any.
function convert(program, name, bytes) {
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), "veldran-page-"));
    try {
        const stored = name.includes(".") ? name : name + sourceExtension[program];
        fs.writeFileSync(path.join(folder, stored), bytes);
        const ran = run(program, ["-v", "--", name], folder);
        const written = fs.readdirSync(folder).filter((file) => file !== stored);
        if (written.length > 1) {
            throw new Error(`${program} ${name} wrote ${written.join(", ")}`);
        }
        const target = written.length ? fs.readFileSync(path.join(folder, written[0])) : null;
        return { ...ran, targetName: written[0] || null, target };
    } finally {
        fs.rmSync(folder, { recursive: true, force: true });
    }
}

// veldran's lines after its banner, and kvl2mod's complaint without its name.
function said(program, ran) {
    if (program === "veldran") {
        return ran.stdout.split("\n").slice(2).filter(Boolean);
    }
    return (ran.stdout + ran.stderr).split("\n").filter(Boolean).map((line) => line.replace(/^kvl2mod: /, ""));
}

function kvldump(bytes, ...options) {
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), "veldran-page-"));
    try {
        fs.writeFileSync(path.join(folder, "listed.KVL"), bytes);
        const ran = run("kvldump", [...options, "listed.KVL"], folder);
        if (ran.code !== 0) {
            throw new Error(`kvldump ${options.join(" ")}: exit ${ran.code}: ${ran.stderr}`);
        }
        return ran.stdout;
    } finally {
        fs.rmSync(folder, { recursive: true, force: true });
    }
}

module.exports = { convert, said, kvldump };
