#include "cli/options.h"

namespace {

Request RequestOf(std::string_view option) {
    if (option == "-h" || option == "--help") {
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
        if (options_ended || !LooksLikeOption(argument)) {
            line.Names.push_back(argument);
        } else if (argument == EndOfOptions) {
            options_ended = true;
        } else if (argument == "-v" || argument == "--verbose") {
            line.Verbose = true;
        } else if (line.Asked == Request::Convert) {
            line.Asked = RequestOf(argument);
            line.UnknownOption = line.Asked == Request::UnknownOption ? argument : "";
        }
    }
    return line;
}
