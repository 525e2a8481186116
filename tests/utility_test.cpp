// Fixed-width text fields, the last-position search and block memory.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/allocation_watch.h"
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

TEST(BlockMemory, SizeZeroGivesNullWithoutAskingTheSystem) {
    const std::size_t before = BlocksInUse();
    EXPECT_EQ(AllocBlock(0), nullptr);
    EXPECT_EQ(BlocksInUse(), before);
}

// A request is rounded up to whole 16-byte units: the sanitizer build checks that each block
// really holds its rounded size, and a limit just below it refuses the request.
TEST(BlockMemory, BlocksHoldTheirRoundedSizeAndAreCounted) {
    const std::vector<std::pair<std::uint32_t, std::size_t>> sizes = {
        {1, 16}, {16, 16}, {17, 32}, {65535, 65536}};
    const std::size_t before = BlocksInUse();
    for (const auto& [request, rounded] : sizes) {
        BlockHandle block = AllocBlock(request);
        ASSERT_NE(block, nullptr) << request;
        EXPECT_EQ(BlocksInUse(), before + 1);
        std::memset(block, 0xAA, rounded);
        FreeBlock(block);
        LimitBlockSize(rounded - 1);
        EXPECT_EQ(AllocBlock(request), nullptr) << request;
        LimitBlockSize(NoBlockLimit);
    }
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
