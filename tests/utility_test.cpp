// SPDX-License-Identifier: MIT
// Fixed-width text fields, the last-position search and block memory.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/allocation_watch.h"
#include "util/block_memory.h"
#include "util/escaped_text.h"
#include "util/host_rules.h"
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

// A file name as a message shows it: what could drive a terminal or split the line is escaped,
// a C0 or C1 control whether a byte of its own or a character in UTF-8, and every byte that is
// not part of a whole UTF-8 character; every other character, in any script, stays.
TEST(DisplayName, EscapesWhatATerminalWouldObeyAndKeepsEveryOtherCharacter) {
    const std::string backslash =
        DirectorySeparators.find('\\') == std::string_view::npos ? "\\\\" : "\\";
    struct Case {
        std::string Name;
        std::string Shown;
    };
    const Case cases[] = {
        {"song.mod", "song.mod"},
        {"a\x1B[2Jb", "a\\x1B[2Jb"},
        {"a\nb\x7F", "a\\x0Ab\\x7F"},
        {"a\x9B"
         "2J",
         "a\\x9B2J"},  // CSI as a byte
        {"a\xC2\x9B"
         "2J",
         "a\\xC2\\x9B2J"},                                             // U+009B, CSI as a character
        {"\xC2\x80\xC2\x9F\xC2\xA0", "\\xC2\\x80\\xC2\\x9F\xC2\xA0"},  // the C1 edges, and NBSP
        {"M\xC3\xBCsik \xE6\x9B\xB2 \xF0\x9D\x84\x9E",
         "M\xC3\xBCsik \xE6\x9B\xB2 \xF0\x9D\x84\x9E"},
        {"\xFF\xFE", "\\xFF\\xFE"},  // never in UTF-8
        {"\xC3", "\\xC3"},           // a character cut short
        {"\xC3(", "\\xC3("},
        {"\xC0\xAF", "\\xC0\\xAF"},                    // an overlong "/"
        {"\xED\xA0\x80", "\\xED\\xA0\\x80"},           // a surrogate's code point
        {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},  // beyond U+10FFFF
        {"x\\y", "x" + backslash + "y"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DisplayName(c.Name), c.Shown) << EscapedText(c.Name);
    }
}

}  // namespace
