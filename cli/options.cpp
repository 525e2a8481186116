// SPDX-License-Identifier: MIT
#include "cli/options.h"

#include "util/host_rules.h"

namespace {

// An empty Short means the option has no short form; without that test an empty argument would
// match such an entry.
bool Names(const OptionEntry& entry, std::string_view argument) {
    return argument == entry.Long || (!entry.Short.empty() && argument == entry.Short);
}

// The entry an argument names, or none: an unknown option.
const OptionEntry* EntryOf(std::string_view argument) {
    for (const OptionEntry& entry : ConverterOptions) {
        // The host's own help switches are not in the table, so the Help entry also asks
        // AsksForHelp; otherwise they would come out as unknown options.
        if (Names(entry, argument) || (entry.Is == Option::Help && AsksForHelp(argument))) {
            return &entry;
        }
    }
    return nullptr;
}

}  // namespace

bool LooksLikeOption(std::string_view argument) {
    return argument.size() > 1 && argument.front() == '-';
}

CommandLine ParseCommandLine(std::span<const std::string_view> arguments) {
    CommandLine line;
    bool options_ended = false;
    // The first request decides.
    const auto ask = [&line](Request request, std::string_view argument) {
        // Asked leaves Convert once and then stays: -V -h asks for the version, and -V followed by
        // an unknown option does too. The loop still goes on to gather flags and names.
        if (line.Asked == Request::Convert) {
            line.Asked = request;
            line.UnknownOption = request == Request::UnknownOption ? argument : "";
        }
    };
    for (const std::string_view argument : arguments) {
        // "/?" is an option where it asks for the help, though it does not look like one.
        const bool option = LooksLikeOption(argument) || AsksForHelp(argument);
        if (options_ended || !option) {
            // Names holds views of the arguments, not copies, so the argument text must outlive
            // the CommandLine.
            line.Names.push_back(argument);
            continue;
        }
        const OptionEntry* entry = EntryOf(argument);
        if (entry == nullptr) {
            ask(Request::UnknownOption, argument);
            continue;
        }
        switch (entry->Is) {
            case Option::Help:
                ask(Request::Help, argument);
                break;
            case Option::Version:
                ask(Request::Version, argument);
                break;
            case Option::Verbose:
                line.Verbose = true;
                break;
            case Option::Recursive:
                line.Recursive = true;
                break;
            case Option::Sync:
                line.Sync = true;
                break;
            case Option::EndOfOptions:
                options_ended = true;
                break;
        }
    }
    return line;
}

// AsksForHelp reads the first entry of the table directly, so a new order that moves the help away
// must stop the build here.
static_assert(ConverterOptions[0].Is == Option::Help);

bool AsksForHelp(std::string_view argument) {
    if (Names(ConverterOptions[0], argument)) {
        return true;
    }
    // These are matched whatever the table holds, and a host with no switches of its own simply
    // finds none.
    for (const std::string_view help : HostHelpSwitches) {
        if (argument == help) {
            return true;
        }
    }
    return false;
}
