// SPDX-License-Identifier: MIT
// Reading a KVL file back, and the reasons a file is not a sound KVL module.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kvl/kvl_reader.h"
#include "tests/support/kvl_damages.h"
#include "tests/support/test_files.h"
#include "util/byte_order.h"

namespace {

// Reads a fixed sound KVL module back field by field, then spoils copies of the same bytes, one
// damage at a time, and expects ReadKvl to give the reason listed for each.
TEST(ReadKvl, GivesBackTheFieldsOfASoundModule) {
    const Bytes file = SoundKvlFixture();
    const KvlReadResult read = ReadKvl(file);
    ASSERT_TRUE(read.Ok()) << read.Reason;
    const KvlModule& module = read.Module;
    EXPECT_EQ(module.Title.View(), "song" + std::string(16, ' '));
    EXPECT_EQ(module.PatternCount, 2);
    EXPECT_EQ(module.ChannelCount, 4);
    EXPECT_EQ(module.Orders[0], 0);
    EXPECT_EQ(module.Orders[1], 1);
    EXPECT_EQ(module.Orders[2], 255);
    EXPECT_EQ(module.Samples[0].Name.View(), "s" + std::string(21, ' '));
    EXPECT_EQ(module.Samples[0].Length, 4u);
    EXPECT_EQ(module.Samples[0].SlotWord, 8448);
    EXPECT_EQ(Bytes(module.Samples[0].Body.begin(), module.Samples[0].Body.end()),
              (Bytes{0x81, 0x82, 0x83, 0x84}));
    // From the lowest bit up, a packed cell holds 6 bits of note, here 24, and 7 of instrument,
    // here 0; the volume, effect code and parameter above them are all ones, which means empty.
    EXPECT_EQ(module.Cell(1, 2, 3), 0xFFFFE018u);
    EXPECT_EQ(module.Cell(0, 0, 0), EmptyCell);
    EXPECT_EQ(module.FileSize, file.size());
}

TEST(ReadKvl, NamesWhyDamagedBytesAreNotASoundModule) {
    const Bytes sound = SoundKvlFixture();
    // Shows that a refusal below comes from the damage and not from the fixture.
    ASSERT_TRUE(ReadKvl(sound).Ok());
    for (const KvlDamage& damage : KvlDamages()) {
        Bytes file = sound;
        damage.Apply(file);
        EXPECT_EQ(ReadKvl(file).Reason, damage.Reason) << damage.Label;
    }
}

}  // namespace
