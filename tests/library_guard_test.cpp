// SPDX-License-Identifier: MIT
// The library's own precondition check, in the objects the library is made of: a check that fails
// inside a call ends that call with VELDRAN_INTERNAL_FAULT, naming the check, prints nothing and
// leaves the process running; memory that runs out ends it with VELDRAN_NO_MEMORY. No input can
// break a check, so the tests break one on purpose inside the guard every call runs in.
#include <gtest/gtest.h>

#include <new>
#include <string>

#include "libveldran/result.h"

namespace {

TEST(LibraryGuard, ABrokenCheckEndsTheCallWithAStatusAndNothingPrinted) {
    veldran_result result;
    result.Listing = "half made";
    result.HasSong = true;
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    const veldran_status status = Guarded(result, "no memory", "", [] {
        VELDRAN_EXPECTS(sizeof(int) == 0);
        return VELDRAN_OK;
    });
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(status, VELDRAN_INTERNAL_FAULT);
    EXPECT_EQ(result.Status, VELDRAN_INTERNAL_FAULT);
    EXPECT_TRUE(result.Message.starts_with(
        "a check within the library failed: sizeof(int) == 0 (" __FILE__ ":"))
        << result.Message;
    EXPECT_TRUE(result.Listing.empty());
    EXPECT_FALSE(result.HasSong);
}

TEST(LibraryGuard, MemoryThatRunsOutEndsTheCallWithItsWords) {
    veldran_result result;
    const veldran_status status = Guarded(result, "not enough memory to list", "its words", [] {
        throw std::bad_alloc();
        return VELDRAN_OK;
    });
    EXPECT_EQ(status, VELDRAN_NO_MEMORY);
    EXPECT_EQ(result.Message, "not enough memory to list");
    EXPECT_EQ(result.ProgramMessage, "its words");
    EXPECT_EQ(Guarded(result, "", "", [] { return VELDRAN_DOES_NOT_FIT; }), VELDRAN_DOES_NOT_FIT);
}

}  // namespace
