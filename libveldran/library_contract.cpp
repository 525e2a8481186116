// SPDX-License-Identifier: MIT
// The library's answer to a broken precondition: the call of the interface that led to it is
// unwound and ends with VELDRAN_INTERNAL_FAULT, saying which check failed. Nothing is printed and
// the caller's process goes on: an engine that links the library must never be ended by it.
#include "util/contract.h"

void BrokenPrecondition(const char* condition, const char* file, int line) {
    throw BrokenContract{.Condition = condition, .File = file, .Line = line};
}
