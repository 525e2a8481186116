// SPDX-License-Identifier: MIT
// The read fault a test may inject (InjectReadFault in file_io.h), as both file services apply
// it: a read stops short of the fault's offset and fails there.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/file_io.h"

struct ReadFaultLimit {
    std::size_t Readable = 0;  // bytes of the read that may go to the file
    SystemError Error = 0;     // when Readable is 0: the error the read fails with, or 0
};

// What of a read of `wanted` bytes at `offset` may go ahead.
ReadFaultLimit LimitByReadFault(std::uint64_t offset, std::size_t wanted);
