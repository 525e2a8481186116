// SPDX-License-Identifier: MIT
// The laws of the way back over every shape of module the suites build. The first: a KVL module
// that veldran wrote comes back from kvl2mod and veldran byte for byte (the sweep tests check the
// same on every truncated and corrupted module that converts). The fifth: the way back of a MOD
// module changes no byte that veldran -v does not name, with its count. The sixth: kvl2mod's
// report on veldran's KVL module names nothing that veldran's did not.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/kvl_to_mod.h"
#include "convert/mod_to_kvl.h"
#include "tests/support/round_trip.h"
#include "tests/support/suite_shapes.h"
#include "tests/support/test_files.h"
#include "tests/support/test_song.h"
#include "tests/support/way_back_bytes.h"
#include "util/host_rules.h"

namespace {

// Both ways in process, with both reports, as the programs make them with -v.
struct WayBack {
    ConversionReport There, Back;
    Bytes Kvl, Mod;
};

WayBack BothWays(const Bytes& source) {
    WayBack way;
    TestSong there;
    KvlImage kvl;
    way.There = ConvertModToKvl(there.Model, source, true, kvl);
    if (!way.There.Converted()) {
        return way;
    }
    way.Kvl = GatheredBytes(kvl.File);
    TestSong back;
    ModImage mod;
    way.Back = ConvertKvlToMod(back.Model, way.Kvl, way.Kvl.size(), true, mod);
    way.Mod = way.Back.Converted() ? GatheredBytes(mod.File) : Bytes{};
    return way;
}

std::vector<LossKind> KindsOf(const std::vector<LossItem>& items) {
    std::vector<LossKind> kinds;
    for (const LossItem& item : items) {
        kinds.push_back(item.Kind);
    }
    return kinds;
}

// One shape at each edge of a class of bytes that the way back does not give back, and one just
// inside it, with the kinds veldran -v names of it and whether the way back is byte for byte.
struct EdgeCase {
    std::string Name;
    ModBuilder Module;
    std::vector<LossKind> Named;
};

ModBuilder WithSample(std::uint16_t length, std::uint16_t loop_start, std::uint16_t loop_length,
                      std::uint8_t finetune = 0) {
    ModBuilder module;
    ModSample& sample = module.SetSample(0, "s", Bytes(std::size_t{length} * 2, 9));
    sample.LoopStartWords = loop_start;
    sample.LoopLengthWords = loop_length;
    sample.Finetune = finetune;
    return module;
}

ModBuilder WithCell(const ModCell& cell) {
    ModBuilder module;
    module.SetCell(0, 0, 0, cell);
    return module;
}

ModBuilder Edited(ModBuilder module, void (*edit)(ModBuilder&)) {
    edit(module);
    return module;
}

std::vector<EdgeCase> EdgeCases() {
    return {
        {"a clean module", WithSample(32, 0, 1), {}},
        {"restart byte 0",
         Edited(ModBuilder(), [](ModBuilder& m) { m.RestartByte = 0; }),
         {VELDRAN_LOSS_RESTART_BYTE}},
        {"restart byte at the song length",
         Edited(ModBuilder(), [](ModBuilder& m) { m.RestartByte = 1; }),
         {VELDRAN_LOSS_RESTART_BYTE}},
        {"restart byte 128",
         Edited(ModBuilder(), [](ModBuilder& m) { m.RestartByte = 128; }),
         {VELDRAN_LOSS_RESTART_BYTE}},
        {"loop length 0", WithSample(32, 0, 0), {VELDRAN_LOSS_LOOP_LENGTHS_ZERO}},
        {"loop length 0 without a body", WithSample(0, 0, 0), {VELDRAN_LOSS_LOOP_LENGTHS_ZERO}},
        {"a loop ending at the end", WithSample(32, 16, 16), {}},
        {"a loop a word past the end", WithSample(32, 16, 17), {VELDRAN_LOSS_LOOPS_CUT_AT_END}},
        {"a loop cut to one word", WithSample(9, 8, 16), {VELDRAN_LOSS_LOOPS_CUT_AT_END}},
        {"a loop of two words from the last", WithSample(9, 8, 2), {VELDRAN_LOSS_LOOPS_CUT_AT_END}},
        {"a loop from the end", WithSample(32, 32, 2), {VELDRAN_LOSS_LOOPS_PAST_END}},
        {"a loop without a body", WithSample(0, 0, 4), {VELDRAN_LOSS_EMPTY_SLOT_SETTINGS}},
        {"a finetune without a body", WithSample(0, 0, 1, 3), {VELDRAN_LOSS_EMPTY_SLOT_SETTINGS}},
        {"a finetune byte of 0x10", WithSample(4, 0, 1, 0x10), {VELDRAN_LOSS_FINETUNES_IGNORED}},
        {"the periods of the tracker's table",
         Edited(ModBuilder(),
                [](ModBuilder& m) {
                    for (std::size_t k = 0; k < TrackerPeriods.size(); ++k) {
                        m.SetCell(0, k, 0, {.Period = TrackerPeriods[k], .Instrument = 1});
                    }
                }),
         {}},
        {"period 229",
         WithCell({.Period = 229, .Instrument = 1}),
         {VELDRAN_LOSS_PERIODS_OFF_TABLE}},
        {"period 57", WithCell({.Period = 57}), {VELDRAN_LOSS_PERIODS_OFF_TABLE}},
        {"period 1713", WithCell({.Period = 1713}), {VELDRAN_LOSS_PERIODS_ABOVE_TABLE}},
        {"instrument 127", WithCell({.Instrument = 127}), {}},
        {"instrument 128", WithCell({.Instrument = 128}), {VELDRAN_LOSS_INSTRUMENTS_ABOVE_127}},
        {"set volume 64 and a break to row 0",
         Edited(ModBuilder(),
                [](ModBuilder& m) {
                    m.SetCell(0, 0, 0, {.Effect = 0xC, .Parameter = 64});
                    m.SetCell(0, 1, 0, {.Effect = 0xD, .Parameter = 0});
                }),
         {}},
        {"a title ending in spaces",
         Edited(ModBuilder(), [](ModBuilder& m) { m.Title = "ab  "; }),
         {VELDRAN_LOSS_TEXTS_PADDED_WITH_SPACES}},
        {"spaces after a name's NUL",
         Edited(ModBuilder(), [](ModBuilder& m) { m.Samples[3].Name = std::string("x\0  ", 4); }),
         {VELDRAN_LOSS_TEXTS_PADDED_WITH_SPACES}},
        {"text after a name's NUL",
         Edited(ModBuilder(), [](ModBuilder& m) { m.Samples[3].Name = std::string("x\0 y", 4); }),
         {VELDRAN_LOSS_TEXTS_AFTER_NUL}},
        {"FLT4",
         Edited(ModBuilder(), [](ModBuilder& m) { m.Signature = "FLT4"; }),
         {VELDRAN_LOSS_SIGNATURE}},
        {"an empty pattern named only at the song's end",
         Edited(ModBuilder(),
                [](ModBuilder& m) {
                    m.SetOrders({0, 1, 3});
                    m.SongLength = 2;
                    m.SetPatternCount(4);
                    m.SetCell(1, 0, 0, {.Period = 428, .Instrument = 1});
                }),
         {VELDRAN_LOSS_ORDER_ENTRY_AT_END}},
        {"the last pattern named at the song's end",
         Edited(ModBuilder(),
                [](ModBuilder& m) {
                    m.SetOrders({0, 2});
                    m.SongLength = 1;
                    m.SetCell(2, 0, 0, {.Period = 428, .Instrument = 1});
                }),
         {}},
    };
}

// Every byte the way back changes is named, with its count, and nothing is named that it does
// not change; over the edges of each class too, each with the kinds its report must have.
TEST(RoundTripLaw, TheWayBackChangesNoByteThatVeldranDoesNotName) {
    std::vector<NamedModule> modules = SuiteShapes();
    for (const EdgeCase& edge : EdgeCases()) {
        const Bytes source = edge.Module.Build();
        modules.push_back({edge.Name, source});
        const WayBack way = BothWays(source);
        ASSERT_TRUE(way.Back.Converted()) << edge.Name;
        EXPECT_EQ(KindsOf(way.There.Losses), edge.Named) << edge.Name;
        EXPECT_EQ(way.Mod == source, edge.Named.empty() || edge.Name.starts_with("a loop of two"))
            << edge.Name;
    }
    Bytes after = WithSample(4, 0, 1).Build();
    after.insert(after.end(), {1, 2, 3});
    modules.push_back({"three bytes after the samples", after});
    std::size_t checked = 0;
    for (const NamedModule& module : modules) {
        const WayBack way = BothWays(module.Module);
        ASSERT_TRUE(way.Back.Converted()) << module.Name;
        const WayBackBytes found = ClassifyWayBack(module.Module, way.Mod);
        EXPECT_EQ(FifthLawFault(found, way.There.Losses, way.There.Truncated), "") << module.Name;
        EXPECT_EQ(SixthLawFault(module.Module, way.Back.Losses), "") << module.Name;
        ++checked;
    }
    EXPECT_GE(checked, 60u);
    EXPECT_EQ(KindsOf(BothWays(after).There.Losses),
              std::vector<LossKind>{VELDRAN_LOSS_BYTES_AFTER_SAMPLES});
}

// The laws catch what they must: a byte the report does not name, a count that is not the
// source's, and a loss kvl2mod names of its own.
TEST(RoundTripLaw, TheFifthAndSixthLawsFailWhereTheyMust) {
    const Bytes source = WithSample(9, 8, 16).Build();
    const WayBack way = BothWays(source);
    const WayBackBytes found = ClassifyWayBack(source, way.Mod);
    EXPECT_EQ(FifthLawFault(found, way.There.Losses, false), "");
    EXPECT_NE(FifthLawFault(found, {}, false), "");
    std::vector<LossItem> more = way.There.Losses;
    more.push_back({.Kind = VELDRAN_LOSS_RESTART_BYTE, .Count = 1, .Text = "restart byte"});
    EXPECT_NE(FifthLawFault(found, more, false), "");
    Bytes changed = way.Mod;
    changed[ModFile::SampleHeadersAt + ModFile::VolumeInHeader] ^= 1;
    EXPECT_NE(FifthLawFault(ClassifyWayBack(source, changed), way.There.Losses, false), "");
    EXPECT_EQ(SixthLawFault(source, way.Back.Losses), "");
    EXPECT_NE(SixthLawFault(WithSample(32, 0, 1).Build(), way.Back.Losses), "");
}

TEST(RoundTripLaw, KvlToModToKvlIsTheIdentityOverTheSuitesShapes) {
    std::size_t checked = 0;
    for (const NamedModule& shape : SuiteShapes()) {
        const std::optional<Bytes> kvl = VeldranOf(shape.Module);
        ASSERT_TRUE(kvl.has_value()) << shape.Name << ": veldran does not convert it";
        EXPECT_EQ(RoundTripFault(*kvl), "") << shape.Name;
        ++checked;
    }
    EXPECT_GE(checked, 30u);
}

// The programs themselves, as a user runs them on the demo.
TEST(RoundTripLaw, TheProgramsGiveBackTheDemosKvlModule) {
    TempDir dir;
    WriteFile(dir / "demo.mod",
              ReadFile(std::filesystem::path(VELDRAN_SOURCE_DIR) / "examples/demo.mod").value());
    ASSERT_EQ(RunProgramIn(dir.Path, {"demo.mod"}).Code, ConverterExit::Converted);
    // As the README has it: the default target, demo.MOD. On a file system that ignores case
    // that is the demo.mod it came from, which kvl2mod replaces only when it is named.
    const std::vector<std::string> back_arguments =
        HostNamesIgnoreCase ? std::vector<std::string>{"demo.KVL", "demo.MOD"}
                            : std::vector<std::string>{"demo.KVL"};
    const Kvl2ModOutput back = RunKvl2ModProgramIn(dir.Path, back_arguments);
    ASSERT_EQ(back.Code, ConverterExit::Converted);
    EXPECT_TRUE(back.Out.empty() && back.Errors.empty());
    ASSERT_EQ(RunProgramIn(dir.Path, {"demo.MOD", "again"}).Code, ConverterExit::Converted);
    EXPECT_EQ(ReadFile(dir / "again.KVL"), ReadFile(dir / "demo.KVL"));
}

}  // namespace
