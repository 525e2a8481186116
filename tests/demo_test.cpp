// SPDX-License-Identifier: MIT
// The demo module in the repository is what its generator makes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/test_files.h"

namespace {

TEST(Demo, TheCommittedModuleIsTheGeneratorsOutput) {
    TempDir dir;
    const auto fresh = dir / "demo.mod";
    const std::string command = std::string(MAKE_DEMO_PATH) + " " + fresh.string();
    ASSERT_EQ(std::system(command.c_str()), 0);
    const auto committed =
        ReadFile(std::filesystem::path(VELDRAN_SOURCE_DIR) / "examples/demo.mod");
    ASSERT_TRUE(committed.has_value());
    EXPECT_TRUE(ReadFile(fresh) == committed) << "run make_demo examples/demo.mod again";
}

}  // namespace
