// SPDX-License-Identifier: MIT
#include "util/contract.h"

#include <cstdio>
#include <cstdlib>

void BrokenPrecondition(const char* condition, const char* file, int line) {
    // abort runs no destructors or exit handlers, so the message has to go out first.
    std::fprintf(stderr, "%s:%d: precondition failed: %s\n", file, line, condition);
    std::abort();
}
