// SPDX-License-Identifier: MIT
// The fuzz target over kvl2mod's conversion: arbitrary bytes as a KVL file, converted as a
// verbose run converts them (the header's checks, the refusal of what no MOD module holds, the
// load, the tally of losses, the image, the report), with the file in memory. Each input must be
// refused with the reason its bytes call for, read independently of the project's code, or give
// a MOD module that veldran reads back whole; and when neither program counts a loss, veldran
// gives back the same song. A finding is a crash, a sanitizer report or a failed check.
#include <algorithm>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "kvl/kvl_reader.h"
#include "mod/mod_layout.h"
#include "tests/support/allocation_watch.h"
#include "tests/support/kvl_builder.h"
#include "tests/support/mod_builder.h"
#include "util/block_memory.h"

namespace {

// Every loss kvl2mod names has a count of its own: an item with none is a line without a loss.
bool NothingLost(const ConversionReport& report) {
    for (const LossItem& item : report.Losses) {
        Require(item.Count != 0 && !item.Text.empty(), "a loss item without a loss");
    }
    return report.Losses.empty();
}

void CheckMod(Span kvl, const KvlFacts& facts, const ConversionRun& run) {
    const ModFacts mod = ReadModFacts(run.Target);
    Require(mod.Channels == facts.Channels && mod.DeclaredSize() == run.Target.size(),
            "the MOD module is not the size its header makes, or has other channels");
    Require(mod.PatternsNamed == run.Patterns, "the patterns written are not the orders'");
    Require(ParseModule(run.Target).has_value(), "the tests' reader does not take the MOD module");

    const ConversionRun back = ConvertWithVeldran(run.Target);
    Require(back.Report.Converted() && !back.Report.Truncated,
            "veldran does not read kvl2mod's MOD module back whole");
    // kvl2mod writes nothing that veldran drops, but a pattern break's row; the bytes after a NUL
    // in a text, and spaces before it, which it names as cut there (it writes the whole field, and
    // a MOD reader may show them); a song length above 128, the position of the KVL module's
    // first end marker, which it keeps as it is; a loop it grew past its sample's end, which
    // veldran cuts there again; and the order entry at the song's end, which it chooses by the
    // patterns the KVL module stores, and which may then be another for veldran's KVL module.
    const std::uint32_t break_rows = LossCount(back.Report, VELDRAN_LOSS_BREAK_ROWS_DROPPED);
    const std::uint32_t texts = LossCount(back.Report, VELDRAN_LOSS_TEXTS_AFTER_NUL);
    const std::uint32_t padded = LossCount(back.Report, VELDRAN_LOSS_TEXTS_PADDED_WITH_SPACES);
    const std::uint32_t long_song = LossCount(back.Report, VELDRAN_LOSS_LONG_SONG_LENGTH);
    const std::uint32_t cut_loops = LossCount(back.Report, VELDRAN_LOSS_LOOPS_CUT_AT_END);
    const std::uint32_t entry = LossCount(back.Report, VELDRAN_LOSS_ORDER_ENTRY_AT_END);
    std::size_t allowed = 0;
    for (const std::uint32_t count : {break_rows, texts, padded, long_song, cut_loops, entry}) {
        allowed += count != 0 ? 1 : 0;
    }
    Require(back.Report.Losses.size() == allowed, "kvl2mod wrote what veldran drops");
    Require(long_song == 0 || long_song == run.Target[ModLayout::SongLengthOffset],
            "veldran names a song length that kvl2mod did not write");
    const std::uint32_t cut = LossCount(run.Report, VELDRAN_LOSS_TITLES_CUT) +
                              LossCount(run.Report, VELDRAN_LOSS_NAMES_CUT);
    Require(texts <= cut && padded <= cut,
            "veldran drops text after a NUL that kvl2mod did not name as cut");
    Require(cut_loops <= LossCount(run.Report, VELDRAN_LOSS_LOOPS_GROWN_PAST_END),
            "veldran cuts a loop that kvl2mod did not name as grown past its sample's end");
    if (NothingLost(run.Report) && break_rows == 0) {
        const KvlReadResult before = ReadKvl(kvl), after = ReadKvl(back.Target);
        Require(before.Ok() && after.Ok(), "a KVL module is not sound");
        Require(after.Module.PatternCount <= before.Module.PatternCount &&
                    SameSong(before.Module, after.Module),
                "with nothing lost, the round trip is not the same song");
    }
}

void Check(Span kvl) {
    const KvlFacts facts = ReadKvlFacts(kvl);
    const ConversionRun run = ConvertWithKvl2Mod(kvl);
    const ConversionReport& report = run.Report;
    Require(report.Status != ConversionStatus::OutOfMemory, "obtaining a block failed");
    if (!facts.Sound) {
        Require(report.Status == ConversionStatus::NotAModule &&
                    report.Message.starts_with("is not a sound KVL module: "),
                "an unsound file is not refused as such, with a reason");
        return;
    }
    if (!ModCanHold(facts)) {
        Require(report.Status == ConversionStatus::DoesNotFit &&
                    report.Message.starts_with("cannot be held by a MOD module: "),
                "a song no MOD module holds is not refused as such, with a reason");
        return;
    }
    Require(report.Converted(), "a song that fits is refused");
    CheckMod(kvl, facts, run);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Check(Span(data, size));
    Require(BlocksInUse() == 0, "a block was not given back");
    return 0;
}
