// SPDX-License-Identifier: MIT
// Every kind of loss of the C interface: its number and its name as veldran.h states them, and
// the line the library gives for a small module that has that loss and no other of its
// direction. The numbers are the interface's: a caller keeps them from version to version.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/kvl_builder.h"
#include "tests/support/mod_builder.h"
#include "veldran.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Filled by position: the struct's own size first, then the wish for losses. Both tests pass its
// address to the conversions and then read the losses back one by one.
constexpr veldran_options WithLosses = {sizeof(veldran_options), VELDRAN_WANT_LOSSES};

// One row of the table. Number and Name are written out apart from Kind, so an enumerator that is
// renumbered in the header no longer agrees with its row and the test fails.
struct KindCase {
    int Number;
    const char* Name;
    veldran_loss_kind Kind;
    bool ModToKvl;  // the direction that reports it
    // A function and not the bytes themselves: the module is built when the test calls it, once
    // for its row.
    std::function<Bytes()> Module;
    std::string Text;
    // The number reported along with the line. It is not a tally for every kind: the song length
    // row expects 129 and the restart position row expects 2, the values themselves.
    std::uint32_t Count;
};

// Starts from an untouched builder, so the edit is the only difference from a default module. The
// default has to convert without a loss of its own, because the test accepts exactly one line for
// each row.
Bytes Mod(const std::function<void(ModBuilder&)>& edit) {
    ModBuilder module;
    edit(module);
    return module.Build();
}

// The same for the other direction, used by both tests. The builder is passed by reference, so an
// edit may also replace it as a whole, as the edges with 6 channels do.
Bytes Kvl(const std::function<void(KvlBuilder&)>& edit) {
    KvlBuilder module;
    edit(module);
    return module.Build();
}

// Sets the first cell of the first pattern. Members that a row does not name in its braces keep
// the defaults of ModCell.
void Cell(ModBuilder& m, const ModCell& cell) {
    m.SetCell(0, 0, 0, cell);
}

void KvlCellOf(KvlBuilder& k, const KvlCell& cell) {
    k.SetCell(0, 0, 0, cell);
}

// Takes the length in words and stores two bytes for each, so 4 words give 8 bytes and the length
// is always even. The returned reference lets a row go on to set a loop or a finetune of slot 0.
ModSample& Sample(ModBuilder& m, std::uint16_t words) {
    return m.SetSample(0, "s", Bytes(std::size_t{words} * 2, 1));
}

// The table is built on the first call and kept for the rest of the run. It needs one row for each
// kind in veldran.h, since the test compares the rows with the header at its end; a new kind
// therefore needs a new row here.
const std::vector<KindCase>& Cases() {
    static const std::vector<KindCase> cases = {
        {1, "VELDRAN_LOSS_PANNING_DROPPED", VELDRAN_LOSS_PANNING_DROPPED, true,
         [] { return Mod([](ModBuilder& m) { Cell(m, {.Effect = 8, .Parameter = 1}); }); },
         "1 panning effect (8xx) dropped", 1},
        {2, "VELDRAN_LOSS_EXTENDED_DROPPED", VELDRAN_LOSS_EXTENDED_DROPPED, true,
         [] { return Mod([](ModBuilder& m) { Cell(m, {.Effect = 14, .Parameter = 0x91}); }); },
         "1 extended effect (Exy) dropped: 1 E9x", 1},
        {3, "VELDRAN_LOSS_BREAK_ROWS_DROPPED", VELDRAN_LOSS_BREAK_ROWS_DROPPED, true,
         [] { return Mod([](ModBuilder& m) { Cell(m, {.Effect = 13, .Parameter = 0x10}); }); },
         "1 pattern break (Dxx) to a row other than 0 now goes to row 0", 1},
        {4, "VELDRAN_LOSS_LOUD_VOLUMES_LIMITED", VELDRAN_LOSS_LOUD_VOLUMES_LIMITED, true,
         [] { return Mod([](ModBuilder& m) { Cell(m, {.Effect = 12, .Parameter = 65}); }); },
         "1 set volume above 64 (C41-CFF) limited: low 7 bits, at most 64 (C80 gives 0)", 1},
        {5, "VELDRAN_LOSS_PERIODS_ABOVE_TABLE", VELDRAN_LOSS_PERIODS_ABOVE_TABLE, true,
         [] { return Mod([](ModBuilder& m) { Cell(m, {.Period = 1713}); }); },
         "1 note with a period above 1712 (below the lowest note) lost", 1},
        {6, "VELDRAN_LOSS_FINETUNES_IGNORED", VELDRAN_LOSS_FINETUNES_IGNORED, true,
         [] { return Mod([](ModBuilder& m) { Sample(m, 4).Finetune = 1; }); },
         "1 sample with a non-zero finetune: finetune ignored", 1},
        {7, "VELDRAN_LOSS_LOOPS_PAST_END", VELDRAN_LOSS_LOOPS_PAST_END, true,
         [] {
             // The sample has words 0 to 3, so a start of 4 is exactly its end, the first start
             // that is too far. The length of 2 words makes it a real loop that can be lost.
             return Mod([](ModBuilder& m) {
                 Sample(m, 4).LoopStartWords = 4;
                 m.Samples[0].LoopLengthWords = 2;
             });
         },
         "1 sample loop starts at or beyond its sample's end: the loop is lost", 1},
        {8, "VELDRAN_LOSS_LONG_SONG_LENGTH", VELDRAN_LOSS_LONG_SONG_LENGTH, true,
         [] { return Mod([](ModBuilder& m) { m.SongLength = 129; }); },
         "song length 129 is above 128: position 128 plays pattern 0", 129},
        {9, "VELDRAN_LOSS_UNFIXED_HEADER_BYTES", VELDRAN_LOSS_UNFIXED_HEADER_BYTES, false,
         [] {
             // The byte is changed after the build, in the finished module. Offset 38 is the first
             // of the range 38-42 that the expected line names.
             Bytes kvl = KvlBuilder().Build();
             kvl[38] = 1;
             return kvl;
         },
         "1 header byte that KVL keeps at a fixed value (2-3, 35, 38-42) holds another: not kept",
         1},
        {10, "VELDRAN_LOSS_TITLES_CUT", VELDRAN_LOSS_TITLES_CUT, false,
         [] { return Kvl([](KvlBuilder& k) { k.Title = std::string(21, 'x'); }); },
         "1 title cut: a MOD title ends at 20 bytes or a NUL byte", 1},
        {11, "VELDRAN_LOSS_NAMES_CUT", VELDRAN_LOSS_NAMES_CUT, false,
         [] { return Kvl([](KvlBuilder& k) { k.Records[0].Name = std::string(23, 'x'); }); },
         "1 sample name cut: a MOD sample name ends at 22 bytes or a NUL byte", 1},
        {12, "VELDRAN_LOSS_SLOTS_ABOVE_31", VELDRAN_LOSS_SLOTS_ABOVE_31, false,
         [] { return Kvl([](KvlBuilder& k) { k.Records[40].Volume = 3; }); },
         "1 slot above 31 holds a name or settings without a sample: lost (a MOD module has 31 "
         "slots)",
         1},
        {13, "VELDRAN_LOSS_SLOT_FIELDS", VELDRAN_LOSS_SLOT_FIELDS, false,
         [] { return Kvl([](KvlBuilder& k) { k.Records[0].Reserved = 1; }); },
         "1 slot has a reserved byte other than 0 or a slot word other than 8448: not kept", 1},
        {14, "VELDRAN_LOSS_ODD_LENGTHS", VELDRAN_LOSS_ODD_LENGTHS, false,
         [] { return Kvl([](KvlBuilder& k) { k.SetSample(0, "s", Bytes(3, 0x80)); }); },
         "1 sample of an odd length: one byte of silence added to fill its last word", 1},
        {15, "VELDRAN_LOSS_LOOPS_MOVED", VELDRAN_LOSS_LOOPS_MOVED, false,
         [] {
             // Offsets 3 and 9 are both odd, so neither end of the loop lies on a two-byte word.
             // The sample is 16 bytes long: its even length avoids the odd-length loss, and there
             // is room to round the end to 10 without passing the sample's end.
             return Kvl([](KvlBuilder& k) {
                 k.SetSample(0, "s", Bytes(16, 0x80)).LoopStart = 3;
                 k.Records[0].LoopEnd = 9;
             });
         },
         "1 sample loop moved to whole words (a MOD loop starts and ends on a word)", 1},
        {16, "VELDRAN_LOSS_NO_END_MARKER", VELDRAN_LOSS_NO_END_MARKER, false,
         [] { return Kvl([](KvlBuilder& k) { k.Orders.fill(0); }); },
         "1 order list without an end marker: the song ends after 128 positions", 1},
        {17, "VELDRAN_LOSS_ENTRIES_FROM_128", VELDRAN_LOSS_ENTRIES_FROM_128, false,
         [] { return Kvl([](KvlBuilder& k) { k.Orders[200] = 1; }); },
         "1 order entry from position 128 on lost (a MOD module has 128 positions)", 1},
        {18, "VELDRAN_LOSS_ENTRIES_OUT_OF_RANGE", VELDRAN_LOSS_ENTRIES_OUT_OF_RANGE, false,
         [] { return Kvl([](KvlBuilder& k) { k.Orders[5] = 64; }); },
         "1 order entry names a pattern above 63, which a 4-channel MOD module cannot hold: "
         "written as 0",
         1},
        {19, "VELDRAN_LOSS_PATTERNS_UNNAMED", VELDRAN_LOSS_PATTERNS_UNNAMED, false,
         [] {
             // A song of 130 positions, all of pattern 0: no entry of a MOD module is left to
             // name the second pattern.
             return Kvl([](KvlBuilder& k) {
                 // The fill has to come before the marker, or it would overwrite it. Positions 0
                 // to 129 then play pattern 0 and position 130 ends the song. The entries at 128
                 // and 129 are 0, which is not reported as a lost entry, so only the unnamed
                 // pattern is left to report.
                 k.Orders.fill(0);
                 k.Orders[130] = 255;
                 k.SetCell(1, 0, 0, {.Note = 24});
             });
         },
         "1 stored pattern that no order entry names lost", 1},
        {20, "VELDRAN_LOSS_NOTES_WITHOUT_PERIOD", VELDRAN_LOSS_NOTES_WITHOUT_PERIOD, false,
         [] { return Kvl([](KvlBuilder& k) { KvlCellOf(k, {.Note = 60}); }); },
         "1 note without a period (60-62) lost", 1},
        {21, "VELDRAN_LOSS_VOLUMES_ABOVE_64", VELDRAN_LOSS_VOLUMES_ABOVE_64, false,
         [] { return Kvl([](KvlBuilder& k) { KvlCellOf(k, {.Volume = 65}); }); },
         "1 volume above 64 limited to 64", 1},
        {22, "VELDRAN_LOSS_VOLUMES_BESIDE_EFFECTS", VELDRAN_LOSS_VOLUMES_BESIDE_EFFECTS, false,
         [] {
             // Code 0 counts as an effect here, so the cell holds a volume and an effect at once.
             // The volume of 5 is far below 64, which keeps the volume limit out of the result.
             return Kvl(
                 [](KvlBuilder& k) { KvlCellOf(k, {.Volume = 5, .Code = 0, .Parameter = 6}); });
         },
         "1 volume beside an effect lost: a MOD cell holds one of them", 1},
        {23, "VELDRAN_LOSS_UNUSED_CODES", VELDRAN_LOSS_UNUSED_CODES, false,
         [] { return Kvl([](KvlBuilder& k) { KvlCellOf(k, {.Code = 5, .Parameter = 1}); }); },
         "1 effect with the unused code 5 or 12 dropped", 1},
        {24, "VELDRAN_LOSS_EFFECTS_HELD_AS_NONE", VELDRAN_LOSS_EFFECTS_HELD_AS_NONE, false,
         [] { return Kvl([](KvlBuilder& k) { KvlCellOf(k, {.Code = 6, .Parameter = 0}); }); },
         "1 effect that a MOD cell holds only as none (an arpeggio with parameter 0, a parameter "
         "without an effect) lost",
         1},
        {25, "VELDRAN_LOSS_RESTART_POSITION", VELDRAN_LOSS_RESTART_POSITION, true,
         [] {
             // With three orders, position 2 is the last one of the song, so the restart points
             // inside it. The expected count is that position and not a number of losses.
             return Mod([](ModBuilder& m) {
                 m.SetOrders({0, 0, 0});
                 m.RestartByte = 2;
             });
         },
         "restart position 2: the KVL song restarts from position 0", 2},
        {26, "VELDRAN_LOSS_TEXTS_AFTER_NUL", VELDRAN_LOSS_TEXTS_AFTER_NUL, true,
         [] { return Mod([](ModBuilder& m) { m.Title = std::string("a\0b", 3); }); },
         "the title holds bytes after a NUL byte: dropped", 1},
        {27, "VELDRAN_LOSS_LOOPS_GROWN_PAST_END", VELDRAN_LOSS_LOOPS_GROWN_PAST_END, false,
         [] {
             // The loop from 16 to 18 is one word long. Grown to the two words that a MOD loop
             // needs, it ends at 20, past the sample's 18 bytes.
             return Kvl([](KvlBuilder& k) {
                 k.SetSample(0, "s", Bytes(18, 0x80)).LoopStart = 16;
                 k.Records[0].LoopEnd = 18;
             });
         },
         "1 sample loop now ends past its sample's end (a MOD loop is at least two words long): "
         "players may cut it",
         1},
        {28, "VELDRAN_LOSS_RESTART_BYTE", VELDRAN_LOSS_RESTART_BYTE, true,
         [] { return Mod([](ModBuilder& m) { m.RestartByte = 0; }); },
         "restart byte 0: the KVL keeps none; the way back writes 127, which players may take for "
         "another tracker's file",
         1},
        {29, "VELDRAN_LOSS_LOOP_LENGTHS_ZERO", VELDRAN_LOSS_LOOP_LENGTHS_ZERO, true,
         [] {
             // Two slots are counted: slot 0 has a body of 4 words, and slot 5 has none. That
             // gives the 2 in the line and the 1 in its brackets.
             return Mod([](ModBuilder& m) {
                 Sample(m, 4).LoopLengthWords = 0;
                 m.Samples[5].LoopLengthWords = 0;
             });
         },
         "2 samples (1 without a body) with a loop length of 0 words: the way back writes 1", 2},
        {30, "VELDRAN_LOSS_LOOPS_CUT_AT_END", VELDRAN_LOSS_LOOPS_CUT_AT_END, true,
         [] {
             // The loop starts at word 8 of 9, still inside the sample, so it is cut and not lost
             // as in the row for loops past the end. Its stated end is 8 + 16 = 24 words, far
             // beyond the 9 there are.
             return Mod([](ModBuilder& m) {
                 Sample(m, 9).LoopStartWords = 8;
                 m.Samples[0].LoopLengthWords = 16;
             });
         },
         "1 sample loop ends past its sample's end: the KVL loop ends there", 1},
        {31, "VELDRAN_LOSS_EMPTY_SLOT_SETTINGS", VELDRAN_LOSS_EMPTY_SLOT_SETTINGS, true,
         [] { return Mod([](ModBuilder& m) { m.Samples[7].Finetune = 2; }); },
         "1 slot without a body holds a finetune or a loop: not kept", 1},
        {32, "VELDRAN_LOSS_PERIODS_OFF_TABLE", VELDRAN_LOSS_PERIODS_OFF_TABLE, true,
         [] { return Mod([](ModBuilder& m) { Cell(m, {.Period = 229}); }); },
         "1 note with a period off the finetune-0 table: the way back writes its note's period", 1},
        {33, "VELDRAN_LOSS_INSTRUMENTS_ABOVE_127", VELDRAN_LOSS_INSTRUMENTS_ABOVE_127, true,
         [] { return Mod([](ModBuilder& m) { Cell(m, {.Instrument = 200}); }); },
         "1 cell with an instrument number above 127: the KVL module keeps it less 128", 1},
        {34, "VELDRAN_LOSS_TEXTS_PADDED_WITH_SPACES", VELDRAN_LOSS_TEXTS_PADDED_WITH_SPACES, true,
         [] { return Mod([](ModBuilder& m) { m.Samples[2].Name = "kick  "; }); },
         "1 name is padded with spaces: the way back pads it with NUL bytes", 1},
        {35, "VELDRAN_LOSS_SIGNATURE", VELDRAN_LOSS_SIGNATURE, true,
         [] { return Mod([](ModBuilder& m) { m.Signature = "FLT4"; }); },
         "signature FLT4: the way back writes M.K., which players may take for another tracker's "
         "file",
         1},
        {36, "VELDRAN_LOSS_ORDER_ENTRY_AT_END", VELDRAN_LOSS_ORDER_ENTRY_AT_END, true,
         [] {
             return Mod([](ModBuilder& m) {
                 m.SetOrders({0, 1, 3});
                 // Only positions 0 and 1 play now, which leaves the entry 3 at position 2, just
                 // behind the song. Set this after SetOrders, so that the list of three cannot
                 // decide the length.
                 m.SongLength = 2;
                 // The order list names pattern 3, so patterns 0 to 3 have to be stored, four in
                 // all.
                 m.SetPatternCount(4);
                 m.SetCell(1, 0, 0, {.Period = 428});
             });
         },
         "order entry 3 at the song's end (position 2) lost: the KVL module holds its end marker "
         "there; the way back writes 0",
         1},
        {37, "VELDRAN_LOSS_BYTES_AFTER_SAMPLES", VELDRAN_LOSS_BYTES_AFTER_SAMPLES, true,
         [] {
             // Appended to the finished module, so the two bytes lie behind everything the builder
             // wrote. Their number is the expected count.
             Bytes mod = ModBuilder().Build();
             mod.insert(mod.end(), {1, 2});
             return mod;
         },
         "2 bytes after the last sample: not kept", 2},
    };
    return cases;
}

// veldran.h's kinds as it states them: each name with its number.
std::map<std::string, int> HeaderKinds() {
    // VELDRAN_HEADER has to be defined by the build as the path of the header. If the file cannot
    // be opened, the text stays empty and so does the map, and the comparison with the rows then
    // fails instead of passing unnoticed.
    std::ifstream in(VELDRAN_HEADER);
    std::stringstream text;
    text << in.rdbuf();
    // Kept in a variable because the regex iterators point into this string; a temporary would be
    // gone before the loop reads its matches.
    const std::string header = text.str();
    std::map<std::string, int> kinds;
    // Matches only a name, one space, an equals sign, one space and decimal digits. An enumerator
    // without a written number, or with other spacing, would be missed and then show up as a
    // difference from the rows.
    const std::regex kind(R"((VELDRAN_LOSS_[A-Z0-9_]+) = ([0-9]+))");
    for (auto it = std::sregex_iterator(header.begin(), header.end(), kind);
         it != std::sregex_iterator(); ++it) {
        // The first group is the name and the second its digits, so "VELDRAN_LOSS_SIGNATURE = 35"
        // stores 35 under that name. A name matched twice keeps its last number.
        kinds[(*it)[1]] = std::stoi((*it)[2]);
    }
    return kinds;
}

// Converts each row's module in the row's direction and checks the losses it reports, while it
// collects the names and numbers of the rows. The collected map is compared with the header only
// after the last row.
TEST(LossKinds, EachHasItsNumberItsNameAndItsLine) {
    std::map<std::string, int> expected;
    for (const KindCase& c : Cases()) {
        expected[c.Name] = c.Number;
        EXPECT_EQ(static_cast<int>(c.Kind), c.Number) << c.Name;
        // Held in a variable so that the pointer from data() stays valid during the conversion.
        const Bytes module = c.Module();
        veldran_result* raw = nullptr;
        const veldran_status status =
            c.ModToKvl ? veldran_mod_to_kvl(module.data(), module.size(), &WithLosses, &raw)
                       : veldran_kvl_to_mod(module.data(), module.size(), &WithLosses, &raw);
        // Takes ownership before the assertion below, which leaves the function when it fails; the
        // result is freed then too, and otherwise at the end of each pass. raw stays usable as
        // long as this object lives.
        const std::unique_ptr<veldran_result, void (*)(veldran_result*)> result(
            raw, veldran_result_free);
        // A failed conversion ends the whole test, so the later rows and the comparison with the
        // header do not run. The EXPECT checks below let the loop go on.
        ASSERT_EQ(status, VELDRAN_OK) << c.Name << ": " << veldran_result_message(raw);
        std::vector<std::string> lines;
        bool found = false;
        for (std::uint32_t i = 0; i < veldran_result_loss_count(raw); ++i) {
            // Starts at zero, which is the number of no row, so a kind that was never filled in
            // cannot pass for a match.
            veldran_loss_kind kind{};
            std::uint32_t count = 0;
            const std::string text = veldran_result_loss(raw, i, &kind, &count);
            lines.push_back(text);
            // Text and count are compared only for the row's own kind. Lines of other kinds are
            // just collected, to be counted and printed below.
            if (static_cast<int>(kind) == c.Number) {
                found = true;
                EXPECT_EQ(text, c.Text) << c.Name;
                EXPECT_EQ(count, c.Count) << c.Name;
            }
        }
        EXPECT_TRUE(found) << c.Name << " not reported; the lines were:\n"
                           << testing::PrintToString(lines);
        // Together with found, this demands one line and that it is of the row's kind. A second
        // loss caused by the same module fails here, even when the expected one is correct.
        EXPECT_EQ(lines.size(), 1u) << c.Name << ": " << testing::PrintToString(lines);
    }
    // Works both ways: a kind in the header without a row fails, and so does a row whose name or
    // number the header does not have.
    EXPECT_EQ(HeaderKinds(), expected);
}

// Each tally of the way back at its edge: the last value it keeps, which names nothing, and the
// first it cannot, which names its kind alone.
TEST(LossKinds, EachTallyOfTheWayBackStopsAtItsEdge) {
    // Named lists the kinds that have to be reported, in the order the library gives them. An
    // empty list means that the edit must cause no loss at all.
    struct Edge {
        std::string Name;
        std::function<void(KvlBuilder&)> Edit;
        std::vector<veldran_loss_kind> Named;
    };
    // Builds the edit for a loop in a sample of 100 bytes, with both offsets in bytes. The inner
    // function captures start and end by value, because it runs long after this call has returned.
    const auto loop = [](std::uint32_t start, std::uint32_t end) {
        return [start, end](KvlBuilder& k) {
            k.SetSample(0, "s", Bytes(100, 0x80)).LoopStart = start;
            k.Records[0].LoopEnd = end;
        };
    };
    // Most edges come in pairs around a limit. For loops, 96 to 100 is two words and just fits,
    // while 98 to 100 is one word and would grow to 102. The loop from 94 to 98 lies on words, and
    // starting at 95 instead moves it off them.
    const std::vector<Edge> edges = {
        {"a loop ending at the sample's end", loop(96, 100), {}},
        {"a loop of one word at the sample's end",
         loop(98, 100),
         {VELDRAN_LOSS_LOOPS_GROWN_PAST_END}},
        {"a loop of two words inside", loop(94, 98), {}},
        {"a loop off the words", loop(95, 98), {VELDRAN_LOSS_LOOPS_MOVED}},
        {"an order entry of 63", [](KvlBuilder& k) { k.Orders[3] = 63; }, {}},
        {"an order entry of 64",
         [](KvlBuilder& k) { k.Orders[3] = 64; },
         {VELDRAN_LOSS_ENTRIES_OUT_OF_RANGE}},
        {"6 channels, an order entry of 41",
         [](KvlBuilder& k) {
             // The assignment replaces the whole builder, so it has to come before the order entry
             // is set. With 6 channels the last entry kept is 41, not the 63 of a 4-channel
             // module: the limit depends on the number of channels.
             k = KvlBuilder(6);
             k.Orders[3] = 41;
         },
         {}},
        {"6 channels, an order entry of 42",
         [](KvlBuilder& k) {
             k = KvlBuilder(6);
             k.Orders[3] = 42;
         },
         {VELDRAN_LOSS_ENTRIES_OUT_OF_RANGE}},
        {"an order entry of 0 at position 128", [](KvlBuilder& k) { k.Orders[128] = 0; }, {}},
        {"an order entry of 1 at position 128",
         [](KvlBuilder& k) { k.Orders[128] = 1; },
         {VELDRAN_LOSS_ENTRIES_FROM_128}},
        {"a title of 20 bytes", [](KvlBuilder& k) { k.Title = std::string(20, 't'); }, {}},
        {"a title of 21 bytes",
         [](KvlBuilder& k) { k.Title = std::string(21, 't'); },
         {VELDRAN_LOSS_TITLES_CUT}},
        {"a name of 22 bytes", [](KvlBuilder& k) { k.Records[0].Name = std::string(22, 'n'); }, {}},
        {"a name of 23 bytes",
         [](KvlBuilder& k) { k.Records[0].Name = std::string(23, 'n'); },
         {VELDRAN_LOSS_NAMES_CUT}},
        {"a name in slot 31", [](KvlBuilder& k) { k.Records[30].Name = "last"; }, {}},
        {"a name in slot 32",
         [](KvlBuilder& k) { k.Records[31].Name = "past"; },
         {VELDRAN_LOSS_SLOTS_ABOVE_31}},
        {"a sample of 4 bytes", [](KvlBuilder& k) { k.SetSample(0, "s", Bytes(4, 0x80)); }, {}},
        {"a sample of 3 bytes",
         [](KvlBuilder& k) { k.SetSample(0, "s", Bytes(3, 0x80)); },
         {VELDRAN_LOSS_ODD_LENGTHS}},
        {"volume 64", [](KvlBuilder& k) { k.SetCell(0, 0, 0, {.Volume = 64}); }, {}},
        {"volume 65",
         [](KvlBuilder& k) { k.SetCell(0, 0, 0, {.Volume = 65}); },
         {VELDRAN_LOSS_VOLUMES_ABOVE_64}},
        {"note 59", [](KvlBuilder& k) { k.SetCell(0, 0, 0, {.Note = 59}); }, {}},
        {"note 60",
         [](KvlBuilder& k) { k.SetCell(0, 0, 0, {.Note = 60}); },
         {VELDRAN_LOSS_NOTES_WITHOUT_PERIOD}},
        {"arpeggio 01", [](KvlBuilder& k) { k.SetCell(0, 0, 0, {.Code = 6, .Parameter = 1}); }, {}},
        {"arpeggio 00",
         [](KvlBuilder& k) { k.SetCell(0, 0, 0, {.Code = 6, .Parameter = 0}); },
         {VELDRAN_LOSS_EFFECTS_HELD_AS_NONE}},
    };
    for (const Edge& edge : edges) {
        // Each edge starts from a fresh default module, so no edit carries over to the next.
        const Bytes kvl = Kvl(edge.Edit);
        veldran_result* raw = nullptr;
        ASSERT_EQ(veldran_kvl_to_mod(kvl.data(), kvl.size(), &WithLosses, &raw), VELDRAN_OK)
            << edge.Name;
        const std::unique_ptr<veldran_result, void (*)(veldran_result*)> result(
            raw, veldran_result_free);
        std::vector<veldran_loss_kind> named;
        for (std::uint32_t i = 0; i < veldran_result_loss_count(raw); ++i) {
            veldran_loss_kind kind{};
            // Only the kind is wanted here, so the count pointer is null and the returned text is
            // ignored; the test above checks both.
            veldran_result_loss(raw, i, &kind, nullptr);
            named.push_back(kind);
        }
        // Compares the complete lists, so a missing kind, an additional one or another order
        // fails. The loop then goes on to the next edge.
        EXPECT_EQ(named, edge.Named) << edge.Name;
    }
}

}  // namespace
