// SPDX-License-Identifier: MIT
// Taking the command line apart: which arguments are options, which are names, and which
// request decides when several are given.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/options.h"
#include "util/host_rules.h"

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

// --sync is an option like -v, which asks for nothing but changes how the target is written.
// "/?" asks for the help where the system's own programs take it so (Windows), before "--"; on
// POSIX it is a name like any other ("/?" names a file "?" in the root folder).
TEST(ParseCommandLine, SyncAndTheHostsOwnHelpSwitch) {
    const std::vector<std::string_view> sync = {"--sync", "A", "B"};
    const CommandLine synced = ParseCommandLine(sync);
    EXPECT_TRUE(synced.Sync);
    EXPECT_EQ(synced.Asked, Request::Convert);
    EXPECT_EQ(synced.Names, (std::vector<std::string_view>{"A", "B"}));
    EXPECT_FALSE(ParseCommandLine(std::vector<std::string_view>{"A", "--", "--sync"}).Sync);

    const bool windows = !HostHelpSwitches.empty();
    const std::vector<std::string_view> asked = {"SONG", "/?"};
    const CommandLine line = ParseCommandLine(asked);
    EXPECT_EQ(line.Asked, windows ? Request::Help : Request::Convert);
    const std::vector<std::string_view> names =
        windows ? std::vector<std::string_view>{"SONG"} : asked;
    EXPECT_EQ(line.Names, names);
    const std::vector<std::string_view> after_end = {"--", "/?"};
    EXPECT_EQ(ParseCommandLine(after_end).Asked, Request::Convert);
    EXPECT_EQ(AsksForHelp("/?"), windows);
    EXPECT_EQ(AsksForHelp("-?"), windows);
    EXPECT_TRUE(AsksForHelp("-h") && AsksForHelp("--help"));
}

}  // namespace
