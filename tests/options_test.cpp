// Taking the command line apart: which arguments are options, which are names, and which
// request decides when several are given.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/options.h"

namespace {

struct Case {
    std::vector<std::string_view> Arguments;
    Request Asked;
    bool Verbose;
    std::vector<std::string_view> Names;
    std::string_view Unknown = {};  // the option that decided, for UnknownOption
};

TEST(ParseCommandLine, OptionsAnywhereBeforeTheEndMarkerAndNamesInTheirOrder) {
    using enum Request;
    const std::vector<Case> cases = {
        {{}, Convert, false, {}},
        {{"SONG"}, Convert, false, {"SONG"}},
        {{"-v", "A", "B"}, Convert, true, {"A", "B"}},
        {{"A", "--verbose", "B"}, Convert, true, {"A", "B"}},
        {{"A", "B", "-v", "-v"}, Convert, true, {"A", "B"}},
        {{"A", "B", "C", "-v"}, Convert, true, {"A", "B", "C"}},  // the count is not checked here
        {{"-v"}, Convert, true, {}},
        // After "--" everything is a name, options and a second "--" too.
        {{"--", "-x.mod"}, Convert, false, {"-x.mod"}},
        {{"-v", "--", "-v", "--", "-h"}, Convert, true, {"-v", "--", "-h"}},
        {{"A", "--", "-V"}, Convert, false, {"A", "-V"}},
        {{"--"}, Convert, false, {}},
        // A lone "-" is a name.
        {{"-", "-v"}, Convert, true, {"-"}},
        {{"-h"}, Help, false, {}},
        {{"SONG", "--help"}, Help, false, {"SONG"}},
        {{"A", "B", "C", "-h"}, Help, false, {"A", "B", "C"}},
        {{"-V"}, Version, false, {}},
        {{"--version", "SONG"}, Version, false, {"SONG"}},
        // Unknown: anything else that starts with "-", bundles and abbreviations included.
        {{"-x.mod"}, UnknownOption, false, {}, "-x.mod"},
        {{"SONG", "-q"}, UnknownOption, false, {"SONG"}, "-q"},
        {{"-vh"}, UnknownOption, false, {}, "-vh"},
        {{"--verb"}, UnknownOption, false, {}, "--verb"},
        {{"--help=all"}, UnknownOption, false, {}, "--help=all"},
        {{"-H"}, UnknownOption, false, {}, "-H"},
        {{"---"}, UnknownOption, false, {}, "---"},
        // The first of help, version and an unknown option decides.
        {{"-h", "--bogus"}, Help, false, {}},
        {{"--bogus", "-h", "-z"}, UnknownOption, false, {}, "--bogus"},
        {{"-V", "-h"}, Version, false, {}},
        {{"-h", "-V", "-v"}, Help, true, {}},
    };
    for (const auto& c : cases) {
        std::string label;
        for (const auto argument : c.Arguments) {
            label += " [" + std::string(argument) + "]";
        }
        const CommandLine line = ParseCommandLine(c.Arguments);
        EXPECT_EQ(line.Asked, c.Asked) << label;
        EXPECT_EQ(line.Verbose, c.Verbose) << label;
        EXPECT_EQ(line.Names, c.Names) << label;
        EXPECT_EQ(line.UnknownOption, c.Unknown) << label;
    }
}

}  // namespace
