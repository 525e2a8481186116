// SPDX-License-Identifier: MIT
#include "kvldump/dump_options.h"

#include <charconv>
#include <limits>
#include <utility>

#include "cli/messages.h"
#include "cli/options.h"
#include "util/escaped_text.h"

namespace {

constexpr std::string_view PatternOption = "--pattern";

// Starts from fresh options, so a File or Part already taken from the command line is dropped and
// only the problem is passed on.
DumpOptions Wrong(std::string problem) {
    DumpOptions options;
    options.Action = DumpAction::Usage;
    options.Problem = std::move(problem);
    return options;
}

// The empty text needs its own test, since find_first_not_of finds no wrong character in it. Signs
// and spaces are refused too, so `PatternNumber` is given digits only.
bool AllDigits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// A number too large for 32 bits is still a number, and no stored pattern.
std::uint32_t PatternNumber(std::string_view digits) {
    std::uint32_t value = 0;
    // from_chars leaves `value` at 0 when the number does not fit, so `error` has to be looked at:
    // "4294967296" would otherwise pass for pattern 0 and instead becomes 4294967295. `end` is not
    // needed, as `AllDigits` has already vouched for the whole text.
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    static_cast<void>(end);
    return error == std::errc() ? value : std::numeric_limits<std::uint32_t>::max();
}

}  // namespace

DumpOptions ParseDumpOptions(std::span<const std::string_view> arguments) {
    DumpOptions options;
    bool part_given = false;
    bool file_given = false;
    bool options_ended = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        // "/?" is an option where it asks for the help, though it does not look like one.
        const bool is_option = LooksLikeOption(argument) || AsksForHelp(argument);
        // Once "--" has been seen, even "-h" or another "--" is taken as the FILE.
        if (options_ended || !is_option) {
            if (file_given) {
                return Wrong("one FILE only, and " + Quoted(argument) + " is a second");
            }
            options.File = argument;
            file_given = true;
        } else if (argument == EndOfOptions) {
            options_ended = true;
        } else if (AsksForHelp(argument)) {
            options.Action = DumpAction::Help;
            return options;
        } else if (argument == "-V" || argument == "--version") {
            options.Action = DumpAction::Version;
            return options;
        } else if (argument == PatternOption || argument == "--no-patterns") {
            // This also refuses the same option given twice, such as "--pattern 1 --pattern 2".
            if (part_given) {
                return Wrong("give only one of --pattern N and --no-patterns");
            }
            part_given = true;
            if (argument == "--no-patterns") {
                options.Part = ListingPart::NoPatterns;
                continue;
            }
            if (i + 1 == arguments.size()) {
                return Wrong("--pattern needs a pattern number");
            }
            // Stepping `i` here keeps the loop from taking the number for the FILE. Whatever
            // follows --pattern is read as its number, so "--pattern -h" is a wrong number and not
            // a call for help.
            const std::string_view number = arguments[++i];
            if (!AllDigits(number)) {
                return Wrong(Quoted(number) + " is not a pattern number");
            }
            options.Part = ListingPart::OnePattern;
            options.Pattern = PatternNumber(number);
            options.PatternText = number;
        } else {
            return Wrong("unknown option " + Quoted(argument));
        }
    }
    if (!file_given) {
        return Wrong("no FILE given");
    }
    return options;
}
