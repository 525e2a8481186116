#include "cli/options.h"

#include "util/host_rules.h"

namespace {

Request RequestOf(std::string_view option) {
    if (AsksForHelp(option)) {
        return Request::Help;
    }
    if (option == "-V" || option == "--version") {
        return Request::Version;
    }
    return Request::UnknownOption;
}

}  // namespace

bool LooksLikeOption(std::string_view argument) {
    return argument.size() > 1 && argument.front() == '-';
}

CommandLine ParseCommandLine(std::span<const std::string_view> arguments) {
    CommandLine line;
    bool options_ended = false;
    for (const std::string_view argument : arguments) {
        // "/?" is an option where it asks for the help, though it does not look like one.
        const bool option = LooksLikeOption(argument) || AsksForHelp(argument);
        if (options_ended || !option) {
            line.Names.push_back(argument);
        } else if (argument == EndOfOptions) {
            options_ended = true;
        } else if (argument == "-v" || argument == "--verbose") {
            line.Verbose = true;
        } else if (argument == "--sync") {
            line.Sync = true;
        } else if (line.Asked == Request::Convert) {
            line.Asked = RequestOf(argument);
            line.UnknownOption = line.Asked == Request::UnknownOption ? argument : "";
        }
    }
    return line;
}

bool AsksForHelp(std::string_view argument) {
    return argument == "-h" || argument == "--help" ||
           (!HostHelpSwitch.empty() && argument == HostHelpSwitch);
}
