// Fixed-width text fields, the last-position search and block memory.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "util/block_memory.h"
#include "util/text_field.h"

namespace {

struct FieldCase {
    const char* Label;
    std::vector<std::uint8_t> Field;
    std::string Expected;
};

TEST(FixedFieldToText, CopiesUpToTheFirstNulAndPadsWithSpaces) {
    const std::vector<FieldCase> cases = {
        {"first byte NUL", {0, 'A', 'B', 'C', 'D'}, "     "},
        {"no NUL at all", {'S', 'O', 'N', 'G', 'S'}, "SONGS"},
        {"bytes after the NUL are ignored", {'A', 'B', 0, 'C', 'D'}, "AB   "},
        {"control and high bytes copied unchanged",
         {0x01, 0x7F, 0xFF, 0x1B, 0},
         "\x01\x7F\xFF\x1B "},
        {"empty field", {}, ""},
    };
    for (const auto& c : cases) {
        const Text text = FixedFieldToText(c.Field);
        EXPECT_EQ(text.View(), c.Expected) << c.Label;
        EXPECT_EQ(text.Length, c.Field.size()) << c.Label;
    }
}

TEST(FixedFieldToText, ReadsNoMoreThanTheFieldsWidth) {
    // The byte after the field is not NUL and must not show up.
    const std::vector<std::uint8_t> bytes = {'H', 'E', 'L', 'L', 'O', 'X'};
    EXPECT_EQ(FixedFieldToText(std::span(bytes).first(5)).View(), "HELLO");
    const std::vector<std::uint8_t> wide(TextCapacity + 10, 'w');
    EXPECT_EQ(FixedFieldToText(wide).Length, TextCapacity);
}

TEST(LastPosition, GivesTheOneBasedPositionOfTheLastMatch) {
    EXPECT_EQ(LastPosition("A.B.C", '.'), 4u);
    EXPECT_EQ(LastPosition("ABC", '.'), 0u);
    EXPECT_EQ(LastPosition("", '.'), 0u);
    EXPECT_EQ(LastPosition(".", '.'), 1u);
    // Names are not limited to 255 characters.
    const std::string longName = std::string(300, 'x') + ".MOD";
    EXPECT_EQ(LastPosition(longName, '.'), 301u);
}

TEST(BlockMemory, RoundsRequestsUpToWholeSixteenByteUnits) {
    EXPECT_EQ(BlockBytesFor(0), 0u);
    EXPECT_EQ(BlockBytesFor(1), 16u);
    EXPECT_EQ(BlockBytesFor(16), 16u);
    EXPECT_EQ(BlockBytesFor(17), 32u);
    EXPECT_EQ(BlockBytesFor(65535), 65536u);
    EXPECT_EQ(BlockBytesFor(0xFFFFFFFF), 0x100000000u);  // no overflow
}

TEST(BlockMemory, SizeZeroGivesNullWithoutAskingTheSystem) {
    const std::size_t before = BlocksInUse();
    EXPECT_EQ(AllocBlock(0), nullptr);
    EXPECT_EQ(BlocksInUse(), before);
}

TEST(BlockMemory, BlocksHoldTheirRoundedSizeAndAreCounted) {
    const std::size_t before = BlocksInUse();
    BlockHandle small = AllocBlock(1);
    BlockHandle store = AllocBlock(65535);
    ASSERT_NE(small, nullptr);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(BlocksInUse(), before + 2);
    // The sanitizer build checks that the whole rounded size is really there.
    std::memset(small, 0xAA, 16);
    std::memset(store, 0xBB, 65536);
    FreeBlock(small);
    FreeBlock(store);
    FreeBlock(nullptr);
    EXPECT_EQ(BlocksInUse(), before);
}

TEST(BlockMemory, ALimitMakesLargerRequestsFailAsARefusingSystemWould) {
    LimitBlockSize(4096);
    EXPECT_EQ(AllocBlock(4097), nullptr);
    BlockHandle fits = AllocBlock(4096);
    EXPECT_NE(fits, nullptr);
    FreeBlock(fits);
    LimitBlockSize(NoBlockLimit);
    BlockHandle again = AllocBlock(4097);
    EXPECT_NE(again, nullptr);
    FreeBlock(again);
}

}  // namespace
