// Reading a KVL file back, and the reasons a file is not a sound KVL module.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kvl/kvl_reader.h"
#include "tests/support/mod_builder.h"
#include "tests/support/test_song.h"
#include "util/byte_order.h"

namespace {

// A small sound KVL file, converted from a MOD built here.
Bytes SoundKvl() {
    ModBuilder module;
    module.Title = "song";
    module.SetOrders({0, 1});
    module.SetCell(1, 2, 3, {.Period = 428, .Instrument = 1});
    module.SetSample(0, "s", {1, 2, 3, 4});
    TempDir dir;
    WriteFile(dir / "A.MOD", module.Build());
    RunIn(dir.Path, {"A"});
    return ReadFile(dir / "A.KVL").value();
}

TEST(ReadKvl, GivesBackTheFieldsOfASoundModule) {
    const Bytes file = SoundKvl();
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
    EXPECT_EQ(module.Cell(1, 2, 3), 0xFFFFE018u);
    EXPECT_EQ(module.Cell(0, 0, 0), EmptyCell);
    EXPECT_EQ(module.FileSize, file.size());
}

struct Damage {
    const char* Label;
    void (*Apply)(Bytes&);
    const char* Reason;
};

TEST(ReadKvl, NamesWhyDamagedBytesAreNotASoundModule) {
    const std::vector<Damage> damages = {
        {"signature", [](Bytes& b) { b[1] = 'X'; }, "the signature is not \"KV\""},
        {"short", [](Bytes& b) { b.resize(3000); },
         "the file has 3000 bytes, fewer than the 3197 of its header and sample table"},
        {"channels", [](Bytes& b) { b[36] = 5; }, "the channel count is 5, not 4, 6 or 8"},
        {"no patterns", [](Bytes& b) { b[34] = 0; },
         "the stored pattern count is 0, not 1 to 64 for 4 channels"},
        {"too many for 8", [](Bytes& b) { b[36] = 8, b[34] = 33; },
         "the stored pattern count is 33, not 1 to 32 for 8 channels"},
        {"title length", [](Bytes& b) { b[4] = 30; }, "the title's length byte is 30, above 29"},
        {"name length", [](Bytes& b) { b[299 + 46 * 62] = 200; },
         "the name of sample 63 has length byte 200, above 29"},
        {"one byte more", [](Bytes& b) { b.push_back(0); },
         "the file has 5250 bytes where its header makes 5249"},
        {"a length too large", [](Bytes& b) { b[299 + 34] = 5; },
         "the file has 5249 bytes where its header makes 5250"},
    };
    const Bytes sound = SoundKvl();
    ASSERT_EQ(sound.size(), 5249u);
    for (const auto& damage : damages) {
        Bytes file = sound;
        damage.Apply(file);
        const KvlReadResult read = ReadKvl(file);
        EXPECT_EQ(read.Reason, damage.Reason) << damage.Label;
    }
    EXPECT_EQ(ReadKvl(Bytes{'K'}).Reason,
              "the file has 1 byte, fewer than the 3197 of its header and sample table");
    EXPECT_EQ(ReadKvl(Bytes{}).Reason,
              "the file has 0 bytes, fewer than the 3197 of its header and sample table");
}

}  // namespace
