// SPDX-License-Identifier: MIT
// The first law of the way back: a KVL module that veldran wrote comes back from kvl2mod and
// veldran byte for byte, over every shape of module the suites build. The sweep tests check the
// same on every truncated and corrupted module that converts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/round_trip.h"
#include "tests/support/suite_shapes.h"
#include "tests/support/test_files.h"
#include "util/host_rules.h"

namespace {

TEST(RoundTripLaw, KvlToModToKvlIsTheIdentityOverTheSuitesShapes) {
    std::size_t checked = 0;
    for (const NamedModule& shape : SuiteShapes()) {
        const std::optional<Bytes> kvl = VeldranOf(shape.Module);
        ASSERT_TRUE(kvl.has_value()) << shape.Name << ": veldran does not convert it";
        EXPECT_EQ(RoundTripFault(*kvl), "") << shape.Name;
        ++checked;
    }
    EXPECT_GE(checked, 30u);
}

// The programs themselves, as a user runs them on the demo.
TEST(RoundTripLaw, TheProgramsGiveBackTheDemosKvlModule) {
    TempDir dir;
    WriteFile(dir / "demo.mod",
              ReadFile(std::filesystem::path(VELDRAN_SOURCE_DIR) / "examples/demo.mod").value());
    ASSERT_EQ(RunProgramIn(dir.Path, {"demo.mod"}).Code, ConverterExit::Converted);
    // As the README has it: the default target, demo.MOD. On a file system that ignores case
    // that is the demo.mod it came from, which kvl2mod replaces only when it is named.
    const std::vector<std::string> back_arguments =
        HostNamesIgnoreCase ? std::vector<std::string>{"demo.KVL", "demo.MOD"}
                            : std::vector<std::string>{"demo.KVL"};
    const Kvl2ModOutput back = RunKvl2ModProgramIn(dir.Path, back_arguments);
    ASSERT_EQ(back.Code, ConverterExit::Converted);
    EXPECT_TRUE(back.Out.empty() && back.Errors.empty());
    ASSERT_EQ(RunProgramIn(dir.Path, {"demo.MOD", "again"}).Code, ConverterExit::Converted);
    EXPECT_EQ(ReadFile(dir / "again.KVL"), ReadFile(dir / "demo.KVL"));
}

}  // namespace
