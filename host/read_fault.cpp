// SPDX-License-Identifier: MIT
#include "host/read_fault.h"

namespace {

std::uint64_t read_fault_offset = NoReadFault;
SystemError read_fault_error = 0;

}  // namespace

void InjectReadFault(std::uint64_t offset, SystemError error) {
    read_fault_offset = offset;
    read_fault_error = error;
}

ReadFaultLimit LimitByReadFault(std::uint64_t offset, std::size_t wanted) {
    if (offset >= read_fault_offset) {
        return {.Readable = 0, .Error = read_fault_error};
    }
    // The offset is below the fault here, so the difference cannot wrap. With a fault at 100, a
    // read of 50 bytes at 80 may take 20, and the next, at 100, gets the error.
    if (read_fault_offset - offset < wanted) {
        return {.Readable = static_cast<std::size_t>(read_fault_offset - offset)};
    }
    return {.Readable = wanted};
}
