// SPDX-License-Identifier: MIT
// The help of the two converters, made of the same lines with each program's own words in their
// places: what it does, its two names, its verbose report, and what makes its source unreadable
// as a module (exit code 3) and its song unfit for the other format (4). Both end with the same
// exit codes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct ConverterHelpWords {
    std::string_view About;       // a line before the names, or none
    std::string_view Source;      // "  SOURCE         KVL module to read; ..."
    std::string_view Target;      // "  TARGET         MOD module to write; ..."
    std::string_view TargetMore;  // its second line, or none
    std::string_view Verbose;     // what -v sums up
    std::string_view DashName;    // a name beginning with "-", as the example of "--"
    std::string_view Note;        // a line after the options, or none
    std::string_view NotAModule;
    std::string_view DoesNotFit;
};

// The lines after the usage line.
std::vector<std::string> ConverterHelp(const ConverterHelpWords& words);
