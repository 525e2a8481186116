// SPDX-License-Identifier: MIT
#include "cli/converter_help.h"

#include <algorithm>

#include "cli/options.h"

namespace {

// Where the words of each line of the names and the options begin.
constexpr std::size_t HelpColumn = 19;
// Serves twice in ColumnLine: as the left margin, and as the least gap between a name and its
// text.
constexpr std::string_view Indent = "  ";

// "  NAME    TEXT", the text in its column.
std::string ColumnLine(std::string_view name, std::string_view text) {
    std::string line(Indent);
    line += name;
    // The resize only ever pads. "-v, --verbose" makes 15 characters with its indent and is filled
    // to 19; a name of 16 makes 18, so its text starts at 20, past the column but still two spaces
    // clear. An empty name gives 19 spaces, which lines a continuation up under the text above.
    line.resize(std::max(HelpColumn, line.size() + Indent.size()), ' ');
    line += text;
    return line;
}

// "  -v, --verbose    after converting, ...", with the program's own words where they go.
std::string OptionLine(const OptionEntry& entry, const ConverterHelpWords& words) {
    std::string names;
    if (!entry.Short.empty()) {
        names += entry.Short;
        names += ", ";
    }
    names += entry.Long;
    std::string line = ColumnLine(names, entry.Help);
    switch (entry.Is) {
        case Option::Verbose:
            // Joined with no space between, so the table's help text must itself end with whatever
            // separates it from these words.
            line += words.Verbose;
            break;
        case Option::EndOfOptions:
            line += '"';
            line += words.DashName;
            line += '"';
            break;
        case Option::Help:
        case Option::Version:
        case Option::Recursive:
        case Option::Sync:
            break;
    }
    return line;
}

}  // namespace

std::vector<std::string> ConverterHelp(const ConverterHelpWords& words) {
    std::vector<std::string> lines;
    // An empty view adds no line at all, whereas an empty entry in Note below would come out as a
    // blank line.
    if (!words.MoreUsage.empty()) {
        lines.emplace_back(words.MoreUsage);
    }
    if (!words.About.empty()) {
        lines.emplace_back(words.About);
    }
    for (const HelpLine& name : words.Names) {
        lines.push_back(ColumnLine(name.Name, name.Text));
    }
    for (const OptionEntry& entry : ConverterOptions) {
        lines.push_back(OptionLine(entry, words));
    }
    for (const std::string_view line : words.Note) {
        lines.emplace_back(line);
    }
    // These numbers are plain text, not taken from ConverterExit: a code changed there must be
    // changed here too. The list breaks off for 3 and 4, whose words each program supplies.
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
             "  8  target written, but whether it is on disk is not known (--sync)",
         }) {
        lines.emplace_back(line);
    }
    return lines;
}
