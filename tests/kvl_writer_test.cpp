// SPDX-License-Identifier: MIT
// The KVL file as written, byte by byte at its offsets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kvl/kvl_reader.h"
#include "kvl/kvl_writer.h"
#include "mod/cell_translation.h"
#include "tests/support/cell_rules.h"
#include "tests/support/mod_builder.h"
#include "tests/support/test_files.h"
#include "util/byte_order.h"

namespace {

// Converts `source` as SONG.MOD in a fresh directory and returns the target's bytes.
Bytes Convert(const Bytes& source) {
    TempDir dir;
    WriteFile(dir / "SONG.MOD", source);
    const RunOutput run = RunIn(dir.Path, {"SONG"});
    EXPECT_EQ(run.Code, ConverterExit::Converted) << run.Console;
    EXPECT_EQ(run.Lines.size(), 2u) << run.Console;  // the banner only
    // A missing target comes back as empty bytes, so a test has to assert the size before it
    // indexes or slices the result.
    return ReadFile(dir / "SONG.KVL").value_or(Bytes{});
}

// Checks no bounds: `at + size` must lie within `bytes`, which the callers ensure by asserting the
// whole file's size first.
Bytes Slice(const Bytes& bytes, std::size_t at, std::size_t size) {
    return Bytes(bytes.begin() + at, bytes.begin() + at + size);
}

// The length byte counts the padding, so callers pad first: a title gives 20, a sample name 22.
// The rest of the 30 bytes stays zero, and more than 29 characters do not fit.
Bytes TextField(const std::string& text) {
    Bytes field(30, 0);
    field[0] = static_cast<std::uint8_t>(text.size());
    std::copy(text.begin(), text.end(), field.begin() + 1);
    return field;
}

// The text field fills bytes 0 to 29 and byte 30 stays zero. The loop end is the offset just past
// the loop, so a loop from 4 to 10 reaches the end of a 10-byte sample.
Bytes SampleRecord(const std::string& name, std::uint8_t volume, std::uint32_t length,
                   std::uint32_t loop_start, std::uint32_t loop_end) {
    Bytes record = TextField(name);
    record.resize(46);
    record[31] = volume;
    record[32] = 0x00, record[33] = 0x21;
    PutLittleLong(record.data() + 34, length);
    PutLittleLong(record.data() + 38, loop_start);
    PutLittleLong(record.data() + 42, loop_end);
    return record;
}

// The text must not be longer than `width`: the unsigned subtraction would wrap round to a huge
// count.
std::string Padded(const std::string& text, std::size_t width) {
    return text + std::string(width - text.size(), ' ');
}

// The channel count sets the size of a pattern and so moves the sample bodies: they begin at 3197
// + 3 * 1024 = 6269 with 4 channels and at 3197 + 3 * 2048 = 9341 with 8.
TEST(WriteTarget, TheWholeFileAtItsOffsetsForEveryChannelCount) {
    for (std::size_t channels : {4, 6, 8}) {
        ModBuilder module(channels);
        module.Title = "three patterns";
        module.SetOrders({2, 0, 1, 2});
        module.Orders[5] = 1;  // after the song's end: kept
        module.SetCell(0, 0, 0, {.Period = 856, .Instrument = 18, .Effect = 0xC, .Parameter = 15});
        module.SetCell(1, 17, 1, {.Period = 428, .Instrument = 1, .Effect = 0xF, .Parameter = 6});
        module.SetCell(2, 63, channels - 1, {.Effect = 0xD, .Parameter = 0x10});
        module.SetSample(0, "first", {0x00, 0x7F, 0x80, 0xFF});
        module.Samples[0].Volume = 40;
        // A loop one word long counts as none: its end is written equal to its start, both at byte
        // 2.
        module.Samples[0].LoopStartWords = 1;
        module.Samples[0].LoopLengthWords = 1;
        module.SetSample(2, "third", Bytes(10, 0x05));
        // The loop starts at byte 4 and would run 18 bytes, to 22; its end is cut to the sample's
        // length, 10.
        module.Samples[2].LoopStartWords = 2;
        module.Samples[2].LoopLengthWords = 9;  // beyond the end
        const Bytes target = Convert(module.Build());
        const std::size_t patterns = 3, pattern_bytes = 256 * channels;
        SCOPED_TRACE(std::to_string(channels) + " channels");

        ASSERT_EQ(target.size(), 3197 + patterns * pattern_bytes + 4 + 10);
        EXPECT_EQ(Slice(target, 0, 4), (Bytes{0x4B, 0x56, 0, 0}));
        EXPECT_EQ(Slice(target, 4, 30), TextField(Padded("three patterns", 20)));
        EXPECT_EQ(target[34], patterns);
        EXPECT_EQ(target[35], 255);
        EXPECT_EQ(GetLittleWord(&target[36]), channels);
        EXPECT_EQ(Slice(target, 38, 5), Bytes(5, 0));
        Bytes orders(256, 0);
        orders[0] = 2, orders[1] = 0, orders[2] = 1, orders[3] = 2, orders[4] = 255, orders[5] = 1;
        EXPECT_EQ(Slice(target, 43, 256), orders);

        EXPECT_EQ(Slice(target, 299, 46), SampleRecord(Padded("first", 22), 40, 4, 2, 2));
        EXPECT_EQ(Slice(target, 299 + 46, 46), SampleRecord(std::string(22, ' '), 64, 0, 0, 0));
        EXPECT_EQ(Slice(target, 299 + 2 * 46, 46),
                  SampleRecord(Padded("third", 22), 64, 10, 4, 10));
        // A MOD module has 31 slots and a KVL module 63, so the last 32 come out blank.
        for (std::size_t slot = 31; slot < 63; ++slot) {
            EXPECT_EQ(Slice(target, 299 + slot * 46, 46),
                      SampleRecord(std::string(22, ' '), 64, 0, 0, 0));
        }

        // Every cell in its place, least significant byte first.
        for (std::size_t k = 0; k < patterns * 64 * channels; ++k) {
            // Both formats take 4 bytes a cell in the order pattern, row, channel, so one index
            // serves both.
            const PackedCell expected =
                PackKvlCell(ExpectedKvlCell(DecodeModCell(&module.Patterns[4 * k])));
            ASSERT_EQ(GetLittleLong(&target[3197 + 4 * k]), expected) << "cell " << k;
        }
        // Bytes spelled out, so that the check does not rest on the packing helper alone:
        // 0xFFF1E44C is note 12, instrument 17 (counted from 0) and volume 15, with no effect.
        EXPECT_EQ(Slice(target, 3197, 4), (Bytes{0x4C, 0xE4, 0xF1, 0xFF}));
        EXPECT_EQ(Slice(target, 3197 + pattern_bytes + (17 * channels + 1) * 4, 4),
                  (Bytes{0x18, 0xE0, 0x0F, 0x06}));
        // The pattern break becomes code 2, and its parameter 0x10 is written as 0.
        EXPECT_EQ(Slice(target, 3197 + 3 * pattern_bytes - 4, 4), (Bytes{0xFF, 0xFF, 0x2F, 0x00}));

        const std::size_t bodies = 3197 + patterns * pattern_bytes;
        // The top bit of each byte is flipped, which turns signed samples into unsigned ones. Slot
        // 1 has no body, so that of slot 2 follows directly.
        EXPECT_EQ(Slice(target, bodies, 4), (Bytes{0x80, 0xFF, 0x00, 0x7F}));
        EXPECT_EQ(Slice(target, bodies + 4, 10), Bytes(10, 0x85));
    }
}

TEST(WriteTarget, AnEmptySongStoresOnePatternAndBlankSlots) {
    ModBuilder module;
    module.Title = "HELLO";
    const Bytes target = Convert(module.Build());
    ASSERT_EQ(target.size(), 4221u);
    EXPECT_EQ(target[34], 1);
    EXPECT_EQ(target[35], 255);
    // The length byte, the five letters padded with spaces to 20, nine zero bytes.
    const std::string letters = "HELLO" + std::string(15, ' ');
    Bytes title(30, 0);
    title[0] = 0x14;
    std::copy(letters.begin(), letters.end(), title.begin() + 1);
    EXPECT_EQ(Slice(target, 4, 30), title);
    EXPECT_EQ(Slice(target, 3197, 1024), Bytes(1024, 0xFF));
}

// Patterns 4 to 9 hold nothing, so four are stored; order entry 9 stays as it is although its
// pattern is not in the file.
TEST(WriteTarget, TrailingEmptyPatternsAreNotStoredEvenWhenTheOrderListNamesThem) {
    ModBuilder module;
    module.SetOrders({0, 9, 1});
    module.SetPatternCount(10);
    for (std::size_t p = 0; p < 4; ++p) {
        module.SetCell(p, 5, 2, {.Period = 428});
    }
    const Bytes target = Convert(module.Build());
    const KvlReadResult read = ReadKvl(target);
    ASSERT_TRUE(read.Ok()) << read.Reason;
    EXPECT_EQ(read.Module.PatternCount, 4);
    EXPECT_EQ(read.Module.Orders[1], 9);
    EXPECT_EQ(target.size(), 3197u + 4 * 1024);
}

TEST(WriteTarget, SixtyFourFourChannelPatternsFillTheStore) {
    ModBuilder module;
    module.SetOrders({63});
    // Each pattern needs a note, or the trailing empty ones would be dropped and the file would
    // come out shorter.
    for (std::size_t p = 0; p < 64; ++p) {
        module.SetCell(p, 0, 0, {.Period = 214});
    }
    const Bytes target = Convert(module.Build());
    const KvlReadResult read = ReadKvl(target);
    ASSERT_TRUE(read.Ok()) << read.Reason;
    EXPECT_EQ(read.Module.PatternCount, 64);
    EXPECT_EQ(target.size(), 3197u + 65536);
}

TEST(WriteTarget, FinetuneAndTheByteAfterTheSongLengthChangeNothing) {
    ModBuilder module;
    module.SetSample(0, "s", {1, 2, 3, 4});
    const Bytes plain = Convert(module.Build());
    module.Samples[0].Finetune = 0x0F;
    module.Samples[4].Finetune = 0x08;
    module.RestartByte = 0x00;
    EXPECT_EQ(Convert(module.Build()), plain);
}

}  // namespace
