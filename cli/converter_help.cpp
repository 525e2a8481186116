// SPDX-License-Identifier: MIT
#include "cli/converter_help.h"

#include "cli/options.h"

namespace {

// Where the words of each line of the names and the options begin.
constexpr std::size_t HelpColumn = 17;

// "  -v, --verbose  after converting, ...", with the program's own words where they go.
std::string OptionLine(const OptionEntry& entry, const ConverterHelpWords& words) {
    std::string line = "  ";
    if (!entry.Short.empty()) {
        line += entry.Short;
        line += ", ";
    }
    line += entry.Long;
    line.resize(HelpColumn, ' ');
    line += entry.Help;
    switch (entry.Is) {
        case Option::Verbose:
            line += words.Verbose;
            break;
        case Option::EndOfOptions:
            line += '"';
            line += words.DashName;
            line += '"';
            break;
        case Option::Help:
        case Option::Version:
        case Option::Sync:
            break;
    }
    return line;
}

}  // namespace

std::vector<std::string> ConverterHelp(const ConverterHelpWords& words) {
    std::vector<std::string> lines;
    if (!words.About.empty()) {
        lines.emplace_back(words.About);
    }
    lines.emplace_back(words.Source);
    lines.emplace_back(words.Target);
    if (!words.TargetMore.empty()) {
        lines.emplace_back(words.TargetMore);
    }
    for (const OptionEntry& entry : ConverterOptions) {
        lines.push_back(OptionLine(entry, words));
    }
    if (!words.Note.empty()) {
        lines.emplace_back(words.Note);
    }
    for (const std::string_view line : {
             "Exit codes:",
             "  0  converted, or the help or the version shown",
             "  1  wrong number of names, or an unknown option",
             "  2  source not found, not a regular file, or not readable",
         }) {
        lines.emplace_back(line);
    }
    lines.push_back("  3  " + std::string(words.NotAModule));
    lines.push_back("  4  " + std::string(words.DoesNotFit));
    for (const std::string_view line : {
             "  5  target cannot be written",
             "  6  not enough memory",
             "  7  standard output cannot be written",
         }) {
        lines.emplace_back(line);
    }
    return lines;
}
