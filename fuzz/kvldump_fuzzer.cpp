// SPDX-License-Identifier: MIT
// The fuzz target over kvldump's listing: arbitrary bytes as the file whose listing is asked
// for, through kvldump's whole run, with the file and both consoles in memory. Each input must be
// refused with one line that says why, when its bytes, read independently of the project's
// code, are not a sound module; or listed, every stored pattern with its 64 rows, in printable
// ASCII only, so that no file can drive the terminal. A finding is a crash, a sanitizer report or
// a failed check.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "kvldump/dump_run.h"
#include "tests/support/allocation_watch.h"
#include "tests/support/kvl_builder.h"
#include "util/block_memory.h"

namespace {

// A console in memory, emptied before every run.
struct Capture {
    MemoryFile File;

    explicit Capture(const char* name) : File(name) {}
    Console Empty() const {
        Require(::ftruncate(File.Descriptor, 0) == 0 && ::lseek(File.Descriptor, 0, SEEK_SET) == 0,
                "cannot empty a console");
        return Console{.Handle = File.Descriptor};
    }
    std::string Text() const {
        std::string text;
        char buffer[65536];
        ssize_t got;
        for (off_t at = 0; (got = ::pread(File.Descriptor, buffer, sizeof buffer, at)) > 0;
             at += got) {
            text.append(buffer, static_cast<std::size_t>(got));
        }
        return text;
    }
};

std::size_t LinesStartingWith(const std::string& text, const std::string& start) {
    std::size_t count = 0;
    for (std::size_t at = 0; at < text.size(); at = text.find('\n', at) + 1) {
        count += text.compare(at, start.size(), start) == 0 ? 1 : 0;
    }
    return count;
}

void Check(Span bytes) {
    static const MemoryFile file("kvldump-fuzz-file");
    static const Capture out("kvldump-fuzz-out"), errors("kvldump-fuzz-errors");
    const SourceFile held = file.Hold(bytes);
    const std::string name = "/proc/self/fd/" + std::to_string(file.Descriptor);
    const std::string_view arguments[] = {name};
    const DumpExit code = RunKvlDump(arguments, out.Empty(), errors.Empty());
    const std::string listing = out.Text(), complaint = errors.Text();

    const KvlFacts facts = ReadKvlFacts(bytes);
    if (!facts.Sound) {
        Require(code == DumpExit::NotSound && listing.empty(), "an unsound file is listed");
        Require(complaint.starts_with("kvldump: " + name + " is not a sound KVL module: ") &&
                    std::count(complaint.begin(), complaint.end(), '\n') == 1 &&
                    complaint.back() == '\n',
                "the refusal is not one line that names the file and says why");
        return;
    }
    Require(code == DumpExit::Shown && complaint.empty(), "a sound file is not listed");
    Require(std::all_of(listing.begin(), listing.end(),
                        [](char c) { return c == '\n' || (c >= 0x20 && c < 0x7F); }),
            "the listing holds a byte that is not printable ASCII");
    Require(LinesStartingWith(
                listing, "Patterns:   " + std::to_string(facts.StoredPatterns) + " stored") == 1 &&
                LinesStartingWith(listing, "Pattern ") == facts.StoredPatterns &&
                LinesStartingWith(listing, " 63 | ") == facts.StoredPatterns &&
                LinesStartingWith(listing, " 00 | ") == facts.StoredPatterns,
            "the listing does not show every stored pattern with its 64 rows");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Check(Span(data, size));
    Require(BlocksInUse() == 0, "a block was not given back");
    return 0;
}
