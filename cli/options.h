// SPDX-License-Identifier: MIT
// The command line taken apart: the options a run was given and the names it is to work on, by
// one table of the converters' options that the parser and the help both read. Pure: it looks at
// nothing but the argument list.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

// What a command line asks for. The first of -h, -V or an unknown option decides, reading from
// the left; a command line without any of them asks for a conversion.
enum class Request {
    Convert,
    Help,
    Version,
    UnknownOption,
};

// Each option of the converters.
enum class Option : std::uint8_t {
    Help,
    Version,
    Verbose,
    Recursive,
    Sync,
    EndOfOptions,
};

struct OptionEntry {
    std::string_view Short;  // "-v", or none
    std::string_view Long;   // "--verbose"
    Option Is;
    // What the help says of it; for -v and "--" each program's own words follow (ConverterHelp).
    std::string_view Help;
};

// The converters' options, in the order their help lists them.
inline constexpr OptionEntry ConverterOptions[] = {
    {"-h", "--help", Option::Help, "show this help and exit"},
    {"-V", "--version", Option::Version, "show the version line and exit"},
    {"-v", "--verbose", Option::Verbose, "after converting, sum up the song and "},
    {"-r", "--recursive", Option::Recursive,
     "the folders in a folder too, mirrored in the folder written into"},
    {"", "--sync", Option::Sync, "make the target durable on its disk before the run ends"},
    {"", "--", Option::EndOfOptions, "end of options: every later argument is a name, even "},
};

struct CommandLine {
    Request Asked = Request::Convert;
    bool Verbose = false;
    bool Recursive = false;          // -r: a folder's folders too
    bool Sync = false;               // --sync: the target made durable before the run ends
    std::string_view UnknownOption;  // the option that decided, for Request::UnknownOption
    // The arguments that are not options, in their order. Their count is not checked here.
    std::vector<std::string_view> Names;
};

// Whether an argument before "--" is an option: it begins with "-" and is more than "-", which is
// a name, as it is to most tools.
bool LooksLikeOption(std::string_view argument);

// The argument that ends the options.
inline constexpr std::string_view EndOfOptions = "--";

// Options are recognised anywhere before "--"; every argument after it is a name. A lone "-"
// is a name, as it is to most tools. Options are not bundled: "-vh" is an unknown option.
CommandLine ParseCommandLine(std::span<const std::string_view> arguments);

// Whether an argument asks for the help: -h, --help, and on Windows "/?" and "-?", as they do of
// the programs that come with the system.
bool AsksForHelp(std::string_view argument);
