// What a function needs of its caller, checked in every build: a broken precondition is a fault
// of the program, never of its input, and going on past one would divide by zero or write out of
// bounds. The check names the condition that failed and ends the process.
#pragma once

[[noreturn]] void BrokenPrecondition(const char* condition, const char* file, int line);

#define VELDRAN_EXPECTS(condition) \
    ((condition) ? static_cast<void>(0) : BrokenPrecondition(#condition, __FILE__, __LINE__))
