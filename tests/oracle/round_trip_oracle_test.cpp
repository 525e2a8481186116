// SPDX-License-Identifier: MIT
// The second law of the way back: libxmp reads a module's round trip, MOD to KVL to MOD, as it
// reads the module itself, apart from what the KVL module loses and the finetune; over every
// shape the suites build. And the comparison sees a damaged round trip.
#include <gtest/gtest.h>

#include <numeric>
#include <string>

#include "tests/oracle/oracle_compare.h"
#include "tests/support/mod_builder.h"
#include "tests/support/round_trip.h"
#include "tests/support/suite_shapes.h"

namespace {

std::string Joined(const std::vector<std::string>& lines) {
    return std::accumulate(
        lines.begin(), lines.end(), std::string(),
        [](std::string all, const std::string& line) { return std::move(all) + line + "\n"; });
}

TEST(RoundTripOracle, LibxmpReadsTheRoundTripAsTheSourceOverTheSuitesShapes) {
    std::size_t compared = 0, cells = 0, samples = 0;
    for (const NamedModule& shape : SuiteShapes()) {
        const OracleReport report = CheckRoundTrip(shape.Name, shape.Module);
        EXPECT_EQ(report.MismatchCount, 0u) << shape.Name << "\n" << Joined(report.Mismatches);
        // libxmp cannot read every module cut short, and no more.
        if (report.Outcome == OracleOutcome::NotChecked) {
            EXPECT_TRUE(report.Truncated) << shape.Name << ": " << report.Reason;
            continue;
        }
        EXPECT_EQ(report.Outcome, OracleOutcome::Compared) << shape.Name << ": " << report.Reason;
        ++compared;
        cells += report.Cells;
        samples += report.Samples;
    }
    EXPECT_GE(compared, 30u);
    EXPECT_GT(cells, 90000u);
    EXPECT_GT(samples, 30u);
}

TEST(RoundTripOracle, ADamagedRoundTripIsCaughtWhereItDiffers) {
    ModBuilder module;
    module.SetOrders({0, 1});
    module.SetCell(1, 2, 3, {.Period = 428, .Instrument = 5, .Effect = 0x4, .Parameter = 0x37});
    ModSample& sample = module.SetSample(0, "s", Bytes(16, 3));
    sample.LoopStartWords = 2;
    sample.LoopLengthWords = 4;
    const Bytes source = module.Build();
    const Bytes back = Kvl2ModOf(VeldranOf(source).value()).value();
    ASSERT_EQ(CompareRoundTrip("A.MOD", source, back).MismatchCount, 0u);

    const std::size_t cell = 1084 + 1024 + (2 * 4 + 3) * 4;
    struct Damage {
        const char* Label;
        std::size_t At;
        std::uint8_t Value;
        const char* Line;
    };
    const std::vector<Damage> damages = {
        {"period", cell + 1, 0x00, "A.MOD: pattern 1 row 2 channel 3: the round trip has note 70"},
        {"effect", cell + 3, 0x38,
         "A.MOD: pattern 1 row 2 channel 3: the round trip has note 61, "
         "instrument 5, effect 438, expected note 61, instrument 5, "
         "effect 437"},
        {"order", 952 + 1, 0, "A.MOD: order 1: pattern: KVL has 0, expected 1"},
        {"loop", 20 + 29, 5, "A.MOD: sample 1: loop end"},
        {"body", back.size() - 16, 9, "A.MOD: sample 1: byte 0: KVL has 9, expected 3"},
    };
    for (const Damage& damage : damages) {
        Bytes damaged = back;
        damaged[damage.At] = damage.Value;
        const OracleReport report = CompareRoundTrip("A.MOD", source, damaged);
        ASSERT_FALSE(report.Mismatches.empty()) << damage.Label;
        EXPECT_EQ(report.Mismatches[0].substr(0, std::string(damage.Line).size()), damage.Line)
            << damage.Label << "\n"
            << Joined(report.Mismatches);
    }
}

}  // namespace
