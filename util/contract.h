// SPDX-License-Identifier: MIT
// What a function needs of its caller, checked in every build: a broken precondition is a fault
// of the program, never of its input, and going on past one would divide by zero or write out of
// bounds. In the programs the check names the condition that failed and ends the process
// (util/contract.cpp); in the library, whose calls never end their caller's process, it throws
// BrokenContract, which each call of its interface gives back as a status (libveldran/).
#pragma once

[[noreturn]] void BrokenPrecondition(const char* condition, const char* file, int line);

// What the library's BrokenPrecondition throws: the condition that failed, and where.
struct BrokenContract {
    const char* Condition;
    const char* File;
    int Line;
};

#define VELDRAN_EXPECTS(condition) \
    ((condition) ? static_cast<void>(0) : BrokenPrecondition(#condition, __FILE__, __LINE__))
