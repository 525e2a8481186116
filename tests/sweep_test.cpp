// SPDX-License-Identifier: MIT
// Whole runs over damaged copies of a module with samples, for 4, 6 and 8 channels: every
// truncation length at and around each boundary of its layout with a dense spread between, and
// thousands of random corruptions from fixed seeds. Every run must end with a defined answer
// and leave either a sound target or none; and every target must come back from kvl2mod and
// veldran byte for byte, the first law of the way back.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "kvl/kvl_reader.h"
#include "tests/support/mod_builder.h"
#include "tests/support/round_trip.h"
#include "tests/support/test_files.h"
#include "util/byte_order.h"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view TruncatedWarning =
    "Warning: source file is truncated, missing data filled with silence.";

// Three patterns in use and bodies of several sizes, the last one in the last source slot.
ModBuilder SweepModule(std::size_t channels) {
    ModBuilder module(channels);
    module.Title = "sweep";
    module.SetOrders({0, 1, 2, 1});
    for (std::size_t pattern = 0; pattern < 3; ++pattern) {
        module.SetCell(pattern, 0, 0,
                       {.Period = 428, .Instrument = 1, .Effect = 0xC, .Parameter = 40});
        module.SetCell(pattern, 63, channels - 1,
                       {.Period = 214, .Instrument = 2, .Effect = 0xF, .Parameter = 3});
    }
    module.SetSample(0, "one word", {0x10, 0xF0});
    ModSample& looped = module.SetSample(2, "looped", Bytes(300, 0x7F));
    looped.LoopStartWords = 10;
    looped.LoopLengthWords = 100;
    module.SetSample(30, "last", Bytes(1000, 0x81));
    return module;
}

// The offsets at which one part of the layout ends and the next begins.
std::set<std::size_t> Boundaries(const ModBuilder& module, std::size_t size) {
    std::set<std::size_t> at = {0, 951, 952, 1080, ModBuilder::HeaderBytes};
    for (std::size_t i = 0; i <= 31; ++i) {
        at.insert(20 + 30 * i);  // the title's end, each sample header's, the song length
    }
    for (std::size_t p = 0; p <= module.Patterns.size() / module.PatternBytes(); ++p) {
        at.insert(ModBuilder::HeaderBytes + p * module.PatternBytes());
    }
    std::size_t body = module.BodiesOffset();
    for (const ModSample& sample : module.Samples) {
        body += std::size_t{sample.LengthWords} * 2;
        at.insert(body);
    }
    at.insert(size);
    return at;
}

// Every length within a few bytes of a boundary (so that cut cells are met at each offset in a
// cell), and a spread with a step prime to the cell size between.
std::vector<std::size_t> TruncationLengths(const ModBuilder& module, std::size_t size) {
    constexpr std::size_t Around = 5, Spread = 7;
    std::set<std::size_t> lengths;
    for (const std::size_t boundary : Boundaries(module, size)) {
        for (std::size_t d = 0; d <= 2 * Around; ++d) {
            if (boundary + d >= Around && boundary + d - Around <= size) {
                lengths.insert(boundary + d - Around);
            }
        }
    }
    for (std::size_t length = 0; length < size; length += Spread) {
        lengths.insert(length);
    }
    return {lengths.begin(), lengths.end()};
}

// The size a KVL file's own header makes: its pattern and channel counts and the lengths of its
// 63 sample records. The file must hold the whole header.
std::size_t SizeByItsHeader(const Bytes& target) {
    std::size_t size = 3197 + std::size_t{target[34]} * GetLittleWord(&target[36]) * 256;
    for (std::size_t slot = 0; slot < 63; ++slot) {
        size += GetLittleLong(&target[299 + slot * 46 + 34]);
    }
    return size;
}

// What a run must answer, by what the source's bytes declare: the 65,536 bytes of a KVL
// module's patterns hold 64, 42 or 32 patterns of 4, 6 or 8 channels.
ConverterExit ExpectedCode(const ModFacts& facts) {
    constexpr std::size_t PatternBytesThatFit = 65536;
    if (facts.Channels == 0) {
        return ConverterExit::NotAModule;
    }
    return facts.PatternsNamed * 256 * facts.Channels > PatternBytesThatFit
               ? ConverterExit::DoesNotFit
               : ConverterExit::Converted;
}

int Number(ConverterExit code) {
    return static_cast<int>(code);
}

// Converts `source` as SONG.MOD in `dir`; returns the first thing wrong with the run, or an
// empty text.
std::string SweepOne(const fs::path& dir, const Bytes& source, ConverterExit& code) {
    // Fresh files rather than truncated ones, which ext4 flushes to the disk on close.
    fs::remove(dir / "SONG.MOD");
    fs::remove(dir / "SONG.KVL");
    WriteFile(dir / "SONG.MOD", source);
    const RunOutput run = RunIn(dir, {"SONG"});
    code = run.Code;
    const ModFacts facts = ReadModFacts(source);
    if (code != ConverterExit::Converted && code != ConverterExit::NotAModule &&
        code != ConverterExit::DoesNotFit) {
        return "exit code " + std::to_string(Number(code)) + ": " + run.Console;
    }
    if (code != ExpectedCode(facts)) {
        return "exit code " + std::to_string(Number(code)) + " where the source makes " +
               std::to_string(Number(ExpectedCode(facts)));
    }
    if (code != ConverterExit::Converted) {
        return FilesIn(dir) == std::vector<std::string>{"SONG.MOD"} ? "" : "a file left behind";
    }
    if (FilesIn(dir) != std::vector<std::string>{"SONG.KVL", "SONG.MOD"}) {
        return "no target, or a file left beside it";
    }
    std::vector<std::string> said = {"", std::string(VeldranBanner)};
    if (source.size() < facts.DeclaredSize()) {
        said.emplace_back(TruncatedWarning);
    }
    if (run.Lines != said) {
        return "the run said: " + run.Console;
    }
    const Bytes target = ReadFile(dir / "SONG.KVL").value();
    if (target.size() < 3197 || target.size() != SizeByItsHeader(target)) {
        return "a target of " + std::to_string(target.size()) +
               " bytes is not the size its header makes";
    }
    const KvlReadResult read = ReadKvl(target);
    if (!read.Ok()) {
        return "the target is not sound: " + read.Reason;
    }
    const std::string back = RoundTripFault(target);
    return back.empty() ? "" : "the round trip through kvl2mod: " + back;
}

// Runs every case, reporting the first few faults in full.
struct Sweep {
    TempDir Dir;
    std::map<ConverterExit, std::size_t> Codes;
    std::size_t Cases = 0, Faults = 0;

    void Run(const Bytes& source, const std::string& label) {
        ++Cases;
        ConverterExit code{};
        const std::string fault = SweepOne(Dir.Path, source, code);
        ++Codes[code];
        if (!fault.empty() && ++Faults <= 10) {
            ADD_FAILURE() << label << ": " << fault;
        }
    }
    void Report(const std::string& what) const {
        std::printf("%zu %s: %zu converted, %zu unknown, %zu not representable, %zu faults\n",
                    Cases, what.c_str(), Count(ConverterExit::Converted),
                    Count(ConverterExit::NotAModule), Count(ConverterExit::DoesNotFit), Faults);
    }
    std::size_t Count(ConverterExit code) const {
        const auto found = Codes.find(code);
        return found == Codes.end() ? 0 : found->second;
    }
};

class SweepTest : public testing::TestWithParam<std::size_t> {};

TEST_P(SweepTest, EveryTruncationEndsInADefinedAnswerAndASoundTargetOrNone) {
    const ModBuilder module = SweepModule(GetParam());
    const Bytes whole = module.Build();
    Sweep sweep;
    for (const std::size_t length : TruncationLengths(module, whole.size())) {
        sweep.Run(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length)),
                  "cut to " + std::to_string(length) + " of " + std::to_string(whole.size()));
    }
    sweep.Report("truncations");
    EXPECT_EQ(sweep.Faults, 0u);
    EXPECT_EQ(sweep.Count(ConverterExit::NotAModule) + sweep.Count(ConverterExit::Converted),
              sweep.Cases);
}

TEST_P(SweepTest, RandomCorruptionsEndInADefinedAnswerAndASoundTargetOrNone) {
    constexpr std::size_t SingleBytes = 1000, MultiBytes = 1000, MostBytes = 8;
    const Bytes whole = SweepModule(GetParam()).Build();
    std::mt19937 random(static_cast<std::uint32_t>(GetParam()));
    // Half the corruptions go into the header, where a byte changes the most.
    auto offset = [&] {
        const std::size_t within = random() % 2 == 0 ? ModBuilder::HeaderBytes : whole.size();
        return random() % within;
    };
    Sweep sweep;
    for (std::size_t n = 0; n < SingleBytes + MultiBytes; ++n) {
        Bytes source = whole;
        const std::size_t count = n < SingleBytes ? 1 : 2 + random() % (MostBytes - 1);
        std::string label = "case " + std::to_string(n) + ", bytes changed at";
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t at = offset();
            source[at] = static_cast<std::uint8_t>(random());
            label += ' ';
            label += std::to_string(at);
        }
        sweep.Run(source, label);
    }
    sweep.Report("corruptions");
    EXPECT_EQ(sweep.Faults, 0u);
    // The corruptions reach every answer, not only the easy one.
    EXPECT_GT(sweep.Count(ConverterExit::NotAModule), 0u);
    EXPECT_GT(sweep.Count(ConverterExit::DoesNotFit), 0u);
    EXPECT_GT(sweep.Count(ConverterExit::Converted), 0u);
}

INSTANTIATE_TEST_SUITE_P(Channels, SweepTest, testing::Values(4, 6, 8),
                         [](const auto& info) { return std::to_string(info.param) + "Channels"; });

}  // namespace
