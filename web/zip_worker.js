// SPDX-License-Identifier: MIT
// The zip of "Download all", made in a worker so that the page stays responsive however many
// files go in: fflate (whose script comes first in this worker's text) deflates one file after
// another, and the worker says after each how far it is, then hands the page the zip as a Blob.
//   message in:   {files: [{name, bytes}, ...]}
//   messages out: {done: N, of: M} after each file, then {zip: Blob}, or {failed: text}
"use strict";

const Level = 6;

self.onmessage = (event) => {
    const { files } = event.data;
    const parts = [];
    try {
        const zip = new fflate.Zip((error, chunk) => {
            if (error) {
                throw error;
            }
            parts.push(chunk);
        });
        for (const [index, { name, bytes }] of files.entries()) {
            const entry = new fflate.ZipDeflate(name, { level: Level });
            zip.add(entry);
            entry.push(bytes, true);
            self.postMessage({ done: index + 1, of: files.length });
        }
        zip.end();
        self.postMessage({ zip: new Blob(parts, { type: "application/zip" }) });
    } catch (error) {
        self.postMessage({ failed: String(error.message || error) });
    }
};
