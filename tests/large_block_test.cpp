// SPDX-License-Identifier: MIT
// The programs' large blocks, which a source is read into whole: in huge pages where the system
// has them, plain blocks otherwise; and a source whose block cannot be had.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "host/large_block.h"
#include "tests/support/allocation_watch.h"
#include "tests/support/kvl_builder.h"
#include "tests/support/mod_builder.h"
#include "tests/support/test_files.h"

namespace {

// What the kernel says of the mapping that holds `address` (/proc/self/smaps): its size in bytes
// and its flags; nothing where the system keeps no such file.
struct MappingFacts {
    std::uint64_t Bytes = 0;
    std::string Flags;
};

MappingFacts MappingHolding(const void* address) {
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    MappingFacts facts;
    bool inside = false;
    for (std::string line; std::getline(smaps, line);) {
        std::uintptr_t start = 0, end = 0;
        char dash = 0;
        std::istringstream fields(line);
        if (fields >> std::hex >> start >> dash >> end && dash == '-') {
            inside = start <= at && at < end;
            if (inside) {
                facts.Bytes = end - start;
            }
        } else if (inside && line.starts_with("VmFlags:")) {
            facts.Flags = line.substr(std::strlen("VmFlags:")) + " ";
        }
    }
    return facts;
}

// A large block where the system has huge pages: whole huge pages, on a huge page, in a mapping of
// its own that the kernel is told to back with them (its flag "hg"), and every byte usable.
TEST(LargeBlock, ALargeBlockIsWholeHugePagesAdvisedToBeBackedByThem) {
    if (HugePageBytes == 0) {
        GTEST_SKIP() << "this host has no huge pages: every block is a plain one";
    }
    constexpr std::uint64_t Huge = std::uint64_t{2} << 20;
    const std::pair<std::uint32_t, std::uint64_t> sizes[] = {
        {256 << 10, Huge}, {1 << 20, Huge}, {4131903, 2 * Huge}};
    for (const auto& [size, rounded] : sizes) {
        const std::size_t before = BlocksInUse();
        BlockHandle block = AllocLargeBlock(size);
        ASSERT_NE(block, nullptr) << size;
        EXPECT_EQ(BlocksInUse(), before) << "a mapping of its own, not a block of the allocator";
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % Huge, 0u) << size;
        const MappingFacts mapping = MappingHolding(block);
        ASSERT_EQ(mapping.Bytes, rounded) << size;
        EXPECT_NE(mapping.Flags.find(" hg "), std::string::npos) << size << ":" << mapping.Flags;
        std::memset(block, 0x5A, rounded);
        FreeLargeBlock(block, size);
        EXPECT_EQ(MappingHolding(block).Bytes, 0u) << "given back";
    }
}

// Below 256 KB a large block is the plain block of block memory, which the tests count and can
// refuse; a size of 0 is none at all.
TEST(LargeBlock, Below256KilobytesItIsAPlainBlock) {
    const std::size_t before = BlocksInUse();
    EXPECT_EQ(AllocLargeBlock(0), nullptr);
    BlockHandle block = AllocLargeBlock((256 << 10) - 1);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(BlocksInUse(), before + 1);
    EXPECT_EQ(MappingHolding(block).Flags.find(" hg "), std::string::npos);
    FreeLargeBlock(block, (256 << 10) - 1);
    EXPECT_EQ(BlocksInUse(), before);
    LimitBlockSize(65535);
    EXPECT_EQ(AllocLargeBlock(65536), nullptr);
    LimitBlockSize(NoBlockLimit);
}

// The block for a source of 4 MB that the system will not give: "Not enough memory." from
// veldran and kvl2mod's words from kvl2mod, exit 6, nothing written; the same limit lets a small
// module through, so it is the source's block that was refused.
TEST(LargeBlock, ASourceWhoseBlockCannotBeHadIsNotEnoughMemory) {
#ifdef VELDRAN_SANITIZED
    GTEST_SKIP() << "the sanitizers reserve far more address space than the limit allows";
#endif
#ifdef _WIN32
    GTEST_SKIP() << "a limit on the memory a program may map (RLIMIT_AS) is POSIX";
#endif
    constexpr std::uint64_t Limit = std::uint64_t{4} << 20;
    ModBuilder mod(4);
    KvlBuilder kvl(4);
    for (std::size_t i = 0; i < 31; ++i) {
        mod.SetSample(i, "", Bytes(131070, 0x10));
        kvl.SetSample(i, "", Bytes(131070, 0x90));
    }
    TempDir dir;
    WriteFile(dir / "large.MOD", mod.Build());
    WriteFile(dir / "large.KVL", kvl.Build());
    WriteFile(dir / "small.MOD", ModBuilder(4).Build());
    WriteFile(dir / "small.KVL", KvlBuilder(4).Build());
    struct Case {
        std::string Program, Source, Target, Says;
    };
    const Case cases[] = {
        {VeldranProgram, "large.MOD", "out.KVL", "Not enough memory.\n"},
        {Kvl2ModProgram, "large.KVL", "out.MOD", ""},
    };
    for (const Case& c : cases) {
        const ProgramOutput refused = RunProgram({.Program = c.Program,
                                                  .Directory = dir.Path,
                                                  .Arguments = {c.Source, c.Target},
                                                  .AddressSpaceLimit = Limit});
        EXPECT_EQ(refused.Code, static_cast<int>(ConverterExit::OutOfMemory)) << c.Program;
        EXPECT_TRUE(refused.Output.ends_with(c.Says)) << refused.Output;
        if (c.Program == Kvl2ModProgram) {
            EXPECT_EQ(refused.Errors, "kvl2mod: not enough memory to convert large.KVL\n");
        }
        EXPECT_FALSE(std::filesystem::exists(dir / c.Target)) << c.Program;
        const std::string small = "small" + c.Source.substr(c.Source.find('.'));
        const ProgramOutput converted = RunProgram({.Program = c.Program,
                                                    .Directory = dir.Path,
                                                    .Arguments = {small, c.Target},
                                                    .AddressSpaceLimit = Limit});
        EXPECT_EQ(converted.Code, 0) << c.Program << converted.Output << converted.Errors;
        std::filesystem::remove(dir / c.Target);
    }
}

}  // namespace
