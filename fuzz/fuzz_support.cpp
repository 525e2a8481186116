// SPDX-License-Identifier: MIT
#include "fuzz/fuzz_support.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "convert/kvl_to_mod.h"
#include "convert/mod_to_kvl.h"

namespace {

// The text without the padding at its end, spaces in KVL and NUL bytes in MOD.
std::string_view Significant(const Text& text) {
    const std::string_view view = text.View();
    // The length 2 is spelled out because the set holds a NUL, at which a view made from the
    // pointer alone would end, leaving just the space. For "AB" followed by a space and a NUL,
    // `end` is 1 and two characters are kept; padding between words stays.
    const std::size_t end = view.find_last_not_of(std::string_view(" \0", 2));
    return end == std::string_view::npos ? std::string_view() : view.substr(0, end + 1);
}

// Lets modules of unequal pattern counts be compared: with 3 patterns against 5, patterns 3 and 4
// of the longer one must be empty.
PackedCell CellOrEmpty(const KvlModule& module, std::size_t p, std::size_t r, std::size_t c) {
    return p < module.PatternCount ? module.Cell(p, r, c) : EmptyCell;
}

}  // namespace

// Unlike assert, this also checks in builds that define NDEBUG.
void Require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "unsound conversion: %s\n", what);
        std::abort();
    }
}

MemoryFile::MemoryFile(const char* name) : Descriptor(::memfd_create(name, MFD_CLOEXEC)) {
    Require(Descriptor >= 0, "memfd_create failed");
}

SourceFile MemoryFile::Hold(Span bytes) const {
    // Without this, an input of 10 bytes after one of 100 would leave 90 old bytes behind it.
    Require(::ftruncate(Descriptor, 0) == 0, "cannot empty a memory file");
    // A short write counts as a failure too. pwrite leaves the file offset alone.
    Require(bytes.empty() || ::pwrite(Descriptor, bytes.data(), bytes.size(), 0) ==
                                 static_cast<ssize_t>(bytes.size()),
            "cannot fill a memory file");
    // A program given the file's descriptor by name (/proc/self/fd/N) reads it as a stream, from
    // where it stands, and the last run left it at its end.
    Require(::lseek(Descriptor, 0, SEEK_SET) == 0, "cannot rewind a memory file");
    SourceFile source;
    source.Status = SourceStatus::Opened;
    // The duplicate can be closed while `Descriptor` stays open for the next input. Both refer to
    // one file and share its offset, so the next Hold changes what an earlier result reads.
    source.File = OpenFile(::dup(Descriptor));
    source.Size = bytes.size();
    Require(source.File.IsOpen(), "cannot open a memory file");
    return source;
}

bool SameSong(const KvlModule& a, const KvlModule& b) {
    // Equal channel counts are settled here, so the cell loop below can use `a`'s count for both
    // modules.
    if (Significant(a.Title) != Significant(b.Title) || a.ChannelCount != b.ChannelCount ||
        a.Orders != b.Orders) {
        return false;
    }
    for (std::size_t slot = 0; slot < a.Samples.size(); ++slot) {
        const KvlSample &x = a.Samples[slot], &y = b.Samples[slot];
        // With both ends given for each body, std::equal compares lengths first and never reads
        // past the shorter one.
        if (Significant(x.Name) != Significant(y.Name) || x.Reserved != y.Reserved ||
            x.Volume != y.Volume || x.SlotWord != y.SlotWord || x.Length != y.Length ||
            x.LoopStart != y.LoopStart || x.LoopEnd != y.LoopEnd ||
            !std::equal(x.Body.begin(), x.Body.end(), y.Body.begin(), y.Body.end())) {
            return false;
        }
    }
    const std::size_t patterns = std::max(a.PatternCount, b.PatternCount);
    for (std::size_t p = 0; p < patterns; ++p) {
        for (std::size_t r = 0; r < RowsPerPattern; ++r) {
            for (std::size_t c = 0; c < a.ChannelCount; ++c) {
                if (CellOrEmpty(a, p, r, c) != CellOrEmpty(b, p, r, c)) {
                    return false;
                }
            }
        }
    }
    return true;
}

ConversionRun ConvertWithVeldran(Span mod) {
    ConversionRun run;
    OwnedSong song;
    Require(song.Ready(), "no pattern store");
    KvlImage image;
    run.Report = ConvertModToKvl(song.Model, mod, true, image);
    // A refused conversion leaves `Target` empty and `Patterns` at 0, so callers look at the
    // report first.
    if (run.Report.Converted()) {
        run.Target = GatheredBytes(image.File);
        run.Patterns = image.PatternsStored;
        Require(run.Target.size() == run.Report.Song.TargetBytes,
                "the report's size is not the KVL's");
    }
    return run;
}

ConversionRun ConvertWithKvl2Mod(Span kvl) {
    ConversionRun run;
    OwnedSong song;
    Require(song.Ready(), "no pattern store");
    ModImage image;
    run.Report = ConvertKvlToMod(song.Model, kvl, kvl.size(), true, image);
    if (run.Report.Converted()) {
        // Gathered into the run's own vector, since `song` and `image` end with this call.
        run.Target = GatheredBytes(image.File);
        run.Patterns = image.PatternsWritten;
        Require(run.Target.size() == run.Report.Song.TargetBytes,
                "the report's size is not the MOD's");
    }
    return run;
}

// Gives the first matching item's count and does not add up several of one kind.
std::uint32_t LossCount(const ConversionReport& report, LossKind kind) {
    for (const LossItem& item : report.Losses) {
        if (item.Kind == kind) {
            return item.Count;
        }
    }
    return 0;
}
