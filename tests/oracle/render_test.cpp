// SPDX-License-Identifier: MIT
// The third law of the way back: a module that uses nothing the KVL module loses sounds the same
// after its round trip, MOD to KVL to MOD, as libxmp's own player renders both, and as
// libopenmpt's does, also once more through the song from where it restarts. libxmp guesses
// which tracker made a module from details that KVL does not keep (the byte after the song
// length, whether "no loop" is a loop length of 0 or 1 word) and plays that tracker's quirks,
// so the modules here are in the form kvl2mod writes: 127 after the song length, "no loop" as
// one word, finetune 0, names padded with NUL bytes. What the round trip does change in them
// (a loop cut at its sample's end, the order entry at the song's end, the empty patterns after
// the stored ones) must not change the sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <span>
#include <string>

#include "tests/oracle/libxmp_module.h"
#include "tests/oracle/openmpt_module.h"
#include "tests/support/mod_builder.h"
#include "tests/support/round_trip.h"

namespace {

constexpr std::size_t Rows = 64;
constexpr std::size_t Frames = 3000;  // at speed 6, some 30 patterns

// Table periods from C-1 to B-3, which every MOD player takes for Amiga notes.
constexpr std::uint16_t Periods[36] = {
    856, 808, 763, 720, 679, 641, 605, 571, 539, 509, 480, 453,  //
    428, 404, 381, 360, 340, 321, 303, 286, 270, 254, 240, 229,  //
    214, 202, 191, 180, 170, 160, 151, 143, 135, 127, 120, 113,
};

// Effects that the KVL module keeps as they are, each with the parameters it may take. No
// position jump or pattern break, so that the song plays through (one break to row 0 is put in
// below); set speed from 1, since 0 would stop it.
struct EffectRange {
    std::uint8_t Effect, Lowest, Highest;
};
constexpr EffectRange Effects[] = {
    {0x0, 0x01, 0xFF}, {0x1, 0x00, 0x10}, {0x2, 0x00, 0x10}, {0x3, 0x00, 0x20}, {0x4, 0x00, 0xFF},
    {0x5, 0x00, 0xFF}, {0x6, 0x00, 0xFF}, {0x7, 0x00, 0xFF}, {0x9, 0x00, 0x08}, {0xA, 0x00, 0xFF},
    {0xC, 0x00, 0x40}, {0xD, 0x00, 0x00}, {0xF, 0x01, 0x1F}, {0xF, 0x20, 0xFF},
};

struct Loop {
    std::uint16_t Words, Start, Length;
};
// No loop; a loop inside; the whole sample; loops cut at the sample's end, one to two bytes.
constexpr Loop Loops[] = {
    {400, 0, 1}, {300, 50, 100}, {64, 0, 64}, {500, 400, 300}, {256, 255, 7}, {128, 100, 28},
};
// No loop; loops inside, from the start, to the end, the whole sample. libopenmpt plays a loop
// that ends beyond its sample its own way (it reads on into the next sample's bytes, or takes
// the loop start for bytes), so the KVL module's cut is heard there: these end inside.
constexpr Loop LoopsWithin[] = {
    {400, 0, 1}, {300, 50, 100}, {64, 0, 64}, {256, 100, 156}, {128, 64, 32}, {200, 0, 50},
};

// A song of four patterns with a note, an instrument or an effect on most cells, played as
// 0 1 2 3 1; the order entry at the song's end names pattern 6, which is empty.
ModBuilder LosslessSong(std::size_t channels, std::uint32_t seed,
                        std::span<const Loop> loops = Loops) {
    std::mt19937 random(seed);
    ModBuilder module(channels);
    module.Title = "lossless " + std::to_string(seed);
    for (std::size_t i = 0; i < loops.size(); ++i) {
        Bytes body(std::size_t{loops[i].Words} * 2);
        const double cycle = 16.0 + 8.0 * static_cast<double>(i);
        for (std::size_t k = 0; k < body.size(); ++k) {
            const double wave = std::sin(2 * 3.14159265 * static_cast<double>(k) / cycle) +
                                0.3 * std::sin(2 * 3.14159265 * 3 * static_cast<double>(k) / cycle);
            body[k] = static_cast<std::uint8_t>(static_cast<std::int8_t>(std::lround(wave * 90)));
        }
        ModSample& sample = module.SetSample(i, "wave " + std::to_string(i), body);
        sample.LoopStartWords = loops[i].Start;
        sample.LoopLengthWords = loops[i].Length;
        sample.Volume = static_cast<std::uint8_t>(24 + 8 * i);
    }
    module.SetPatternCount(4);
    for (std::size_t p = 0; p < 4; ++p) {
        for (std::size_t r = 0; r < Rows; ++r) {
            for (std::size_t c = 0; c < channels; ++c) {
                ModCell cell;
                if (random() % 3 != 0) {
                    cell.Period = Periods[random() % std::size(Periods)];
                }
                if (random() % 2 == 0) {
                    cell.Instrument = static_cast<std::uint8_t>(1 + random() % loops.size());
                }
                if (random() % 3 == 0) {
                    const EffectRange& effect = Effects[random() % std::size(Effects)];
                    cell.Effect = effect.Effect;
                    cell.Parameter = static_cast<std::uint8_t>(
                        effect.Lowest + random() % (effect.Highest - effect.Lowest + 1));
                }
                module.SetCell(p, r, c, cell);
            }
        }
    }
    module.SetCell(2, 48, 0, {.Period = 428, .Instrument = 1, .Effect = 0xD, .Parameter = 0});
    module.SetOrders({0, 1, 2, 3, 1});
    module.Orders[5] = 6;
    module.SetPatternCount(7);
    return module;
}

class RenderOracle : public ::testing::TestWithParam<std::size_t> {};

INSTANTIATE_TEST_SUITE_P(Channels, RenderOracle, ::testing::Values(4, 6, 8),
                         [](const auto& info) { return std::to_string(info.param) + "Channels"; });

TEST_P(RenderOracle, ALosslessModuleAndItsRoundTripSoundTheSame) {
    for (std::uint32_t seed = 1; seed <= 4; ++seed) {
        const Bytes original = LosslessSong(GetParam(), seed).Build();
        const Bytes back = Kvl2ModOf(VeldranOf(original).value()).value();
        SCOPED_TRACE("seed " + std::to_string(seed));
        // The round trip does change bytes: the test is not of a module against itself.
        ASSERT_NE(back, original);
        const LibxmpRender before = RenderWithLibxmp(original, Frames);
        const LibxmpRender after = RenderWithLibxmp(back, Frames);
        ASSERT_TRUE(before.Error.empty() && after.Error.empty()) << before.Error << after.Error;
        EXPECT_GT(before.Pcm.size(), 5000u);
        EXPECT_TRUE(std::any_of(before.Pcm.begin(), before.Pcm.end(), [](std::int16_t s) {
            return s != 0;
        })) << "silence";
        EXPECT_EQ(after.Frames, before.Frames);
        const auto differ =
            std::mismatch(before.Pcm.begin(), before.Pcm.end(), after.Pcm.begin(), after.Pcm.end());
        EXPECT_TRUE(differ.first == before.Pcm.end() && differ.second == after.Pcm.end())
            << "the sound differs from sample " << (differ.first - before.Pcm.begin()) << " of "
            << before.Pcm.size();
    }
}

TEST_P(RenderOracle, LibopenmptPlaysALosslessModuleAndItsRoundTripAlikeTwiceThrough) {
    for (std::uint32_t seed = 1; seed <= 4; ++seed) {
        const Bytes original = LosslessSong(GetParam(), seed, LoopsWithin).Build();
        const Bytes back = Kvl2ModOf(VeldranOf(original).value()).value();
        SCOPED_TRACE("seed " + std::to_string(seed));
        ASSERT_NE(back, original);
        const OpenmptRender sound = RenderWithOpenmpt(original, 2);
        ASSERT_TRUE(sound.Error.empty()) << sound.Error;
        EXPECT_TRUE(std::any_of(sound.Pcm.begin(), sound.Pcm.end(), [](std::int16_t s) {
            return s != 0;
        })) << "silence";
        const OpenmptRenderComparison renders = CompareOpenmptRenders(original, back, 2);
        EXPECT_TRUE(renders.Identical())
            << renders.Error << " the sound differs from frame "
            << renders.FirstDiffering.value_or(0) << " of " << sound.Frames;
        EXPECT_EQ(renders.Frames, sound.Frames);
    }
}

// Both renderers hear a change in one cell, and one in a loop.
TEST(RenderOracle, TheComparisonHearsOneCellOrOneLoopChanged) {
    const ModBuilder song = LosslessSong(4, 1);
    const Bytes plain = song.Build();
    const LibxmpRender libxmp = RenderWithLibxmp(plain, Frames);
    ModBuilder one_cell = song;
    one_cell.SetCell(1, 10, 2, {.Period = 428, .Instrument = 2});
    ModBuilder one_loop = song;
    one_loop.Samples[1].LoopLengthWords = 99;
    for (const ModBuilder& changed : {one_cell, one_loop}) {
        EXPECT_NE(RenderWithLibxmp(changed.Build(), Frames).Pcm, libxmp.Pcm);
        EXPECT_TRUE(CompareOpenmptRenders(changed.Build(), plain, 1).FirstDiffering.has_value());
        EXPECT_TRUE(CompareLibxmpRenders(changed.Build(), plain).FirstDiffering.has_value());
    }
    EXPECT_TRUE(CompareOpenmptRenders(plain, plain, 2).Identical());
    EXPECT_TRUE(CompareLibxmpRenders(plain, plain).Error.empty());
    EXPECT_FALSE(CompareLibxmpRenders(plain, plain).FirstDiffering.has_value());
}

}  // namespace
