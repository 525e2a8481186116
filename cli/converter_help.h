// SPDX-License-Identifier: MIT
// The help of the two converters, made of the same lines with each program's own words in their
// places: what it does, its names, its verbose report, and what makes its source unreadable as a
// module (exit code 3) and its song unfit for the other format (4). The options are the table
// the parser reads (cli/options.h); both end with the same exit codes.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

// A line of the names: the name and what it is, or (with no name) the next line of the last.
struct HelpLine {
    std::string_view Name;
    std::string_view Text;
};

struct ConverterHelpWords {
    std::string_view MoreUsage;              // a second line of the usage, or none
    std::string_view About;                  // a line before the names, or none
    std::span<const HelpLine> Names;         // "SOURCE  KVL module to read; ..."
    std::string_view Verbose;                // what -v sums up
    std::string_view DashName;               // a name beginning with "-", as the example of "--"
    std::span<const std::string_view> Note;  // lines after the options, or none
    std::string_view NotAModule;
    std::string_view DoesNotFit;
};

// The lines after the usage line.
std::vector<std::string> ConverterHelp(const ConverterHelpWords& words);
