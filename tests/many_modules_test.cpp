// SPDX-License-Identifier: MIT
// Many modules at once, as the real programs take them: two or five names as a shell's glob
// gives them, several sources into the folder named last, a folder of sources, a tree with -r, a
// drop, the free names of kvl2mod under a race, and Amiga names; and that none of it ever writes
// over a module the user did not name as the target.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/converters.h"
#include "tests/support/kvl_builder.h"
#include "tests/support/mod_builder.h"
#include "tests/support/round_trip.h"
#include "tests/support/test_files.h"
#include "util/host_rules.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using Tree = std::map<std::string, Bytes>;

// Song `n` of the converter's source format: each a different song, so that one written over
// another shows.
Bytes Song(const Converter& converter, std::uint8_t n) {
    if (converter.Name == Veldran.Name) {
        ModBuilder module;
        module.Title = "song " + std::to_string(n);
        module.SetCell(0, n % 64, 0, {.Period = 428, .Instrument = 1});
        module.SetSample(0, "s", Bytes(200 + 2 * n, n));
        return module.Build();
    }
    KvlBuilder kvl;
    kvl.SetCell(0, n % 64, 0, {.Note = 24, .Instrument = 0});
    kvl.SetSample(0, "s", Bytes(200 + 2 * n, static_cast<std::uint8_t>(0x80 + n)));
    return kvl.Build();
}

// Every regular file under `root`, by its path from there with "/" between folders.
Tree FilesUnder(const fs::path& root) {
    Tree files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file() && !entry.is_symlink()) {
            files[Utf8Name(fs::relative(entry.path(), root).generic_u8string())] =
                ReadFile(entry.path()).value();
        }
    }
    return files;
}

// A name in a folder as the programs write it: the host's separator between.
std::string In(const std::string& folder, const std::string& name) {
    return folder + HostSeparator + name;
}

class ManyModules : public testing::TestWithParam<Converter> {
  protected:
    const Converter& converter = GetParam();
    bool veldran = converter.Name == Veldran.Name;
    std::string Source(const std::string& base) const { return SourceName(converter, base); }
    std::string Target(const std::string& base) const { return TargetName(converter, base); }
    std::string Format() const { return veldran ? "MOD" : "KVL"; }
    // A complaint as the program words it: after "kvl2mod: ", or as veldran prints it.
    std::string Complaint(const std::string& line) const {
        return (veldran ? "" : "kvl2mod: ") + line;
    }
    Bytes Converted(std::uint8_t n) const {
        TempDir dir;
        WriteFile(dir / Source("one"), Song(converter, n));
        EXPECT_EQ(RunConverterIn(converter, dir.Path, {Source("one")}).Code, 0);
        return ReadFile(dir / Target("one")).value_or(Bytes{});
    }
    ConverterRun Run(const fs::path& directory, const Lines& arguments) const {
        return RunConverterProgram(converter, {.Directory = directory, .Arguments = arguments});
    }
};

INSTANTIATE_TEST_SUITE_P(BothConverters, ManyModules, testing::ValuesIn(Converters), ConverterName);

// "veldran *.mod" in a folder of two modules is "veldran a.mod b.mod": the second is another
// song, judged by what it holds whatever its name, and is not replaced. A typed TARGET that holds
// anything else (an earlier conversion, any other file) is replaced as always.
TEST_P(ManyModules, TwoModulesAsAGlobGivesThemLeaveTheSecondAsItWas) {
    TempDir dir;
    WriteFile(dir / Source("a"), Song(converter, 1));
    WriteFile(dir / Source("b"), Song(converter, 2));
    WriteFile(dir / Target("b"), Song(converter, 3));  // named as a target, holding a source
    const Tree before = FilesUnder(dir.Path);
    for (const std::string& second : {Source("b"), Target("b")}) {
        const ConverterRun run = Run(dir.Path, {Source("a"), second});
        EXPECT_EQ(run.Code, 5) << second << "\n" << run.Output;
        EXPECT_EQ(run.Complaints, Lines{Complaint(second + " is a " + Format() +
                                                  " module and is not replaced; to convert "
                                                  "several modules, name a folder last")});
        EXPECT_EQ(FilesUnder(dir.Path), before) << second;
    }

    WriteFile(dir / Target("b"), Converted(2));
    WriteFile(dir / "notes.txt", {'n', 'o'});
    for (const std::string& other : {Target("b"), std::string("notes.txt")}) {
        const ConverterRun run = Run(dir.Path, {Source("a"), other});
        EXPECT_EQ(run.Code, 0) << other << "\n" << run.Output;
        EXPECT_EQ(ReadFile(dir / other), Converted(1)) << other;
    }
}

// Five modules as a glob gives them, with no folder last: a usage error that says how to convert
// several, and nothing is written.
TEST_P(ManyModules, FiveModulesAsAGlobGivesThemAreAUsageErrorAndTouchNothing) {
    TempDir dir;
    Lines names;
    for (std::uint8_t n = 1; n <= 5; ++n) {
        names.push_back(Source(std::string(1, static_cast<char>('a' + n - 1))));
        WriteFile(dir / names.back(), Song(converter, n));
    }
    const Tree before = FilesUnder(dir.Path);
    const ConverterRun run = Run(dir.Path, names);
    EXPECT_EQ(run.Code, 1);
    const Lines said =
        veldran ? Lines{"Usage: VELDRAN <modname[.MOD]> [<kvlname[.KVL]>]",
                        "To convert several modules, name a folder last."}
                : Lines{"kvl2mod: \"" + names.back() +
                        "\" is no folder: to convert several modules, name a folder last (Usage: "
                        "kvl2mod [-v] [-r] [--sync] [--] SOURCE... [TARGET])"};
    EXPECT_EQ(run.Complaints, said);
    EXPECT_EQ(FilesUnder(dir.Path), before);
}

// Several sources and a folder last, as cp takes them: each into the folder under its own name;
// one bad file stops none of the others, each line names its file, and the highest exit code is
// the run's.
TEST_P(ManyModules, SeveralSourcesGoIntoTheFolderNamedLast) {
    TempDir dir;
    fs::create_directory(dir / "out");
    WriteFile(dir / Source("a"), Song(converter, 1));
    WriteFile(dir / Source("bad"), {'n', 'o'});
    WriteFile(dir / Source("c"), Song(converter, 3));
    const ConverterRun run =
        Run(dir.Path, {Source("a"), Source("bad"), "missing", Source("c"), "out"});
    EXPECT_EQ(run.Code, 3) << run.Output;
    EXPECT_EQ(FilesUnder(dir / "out"),
              (Tree{{Target("a"), Converted(1)}, {Target("c"), Converted(3)}}));
    ASSERT_EQ(run.Complaints.size(), 2u) << run.Output;
    if (veldran) {
        EXPECT_EQ(run.Complaints,
                  (Lines{"bad.MOD: Unknown module type", "missing.MOD: File not found."}));
    } else {
        EXPECT_TRUE(run.Complaints[0].starts_with("kvl2mod: bad.KVL is not a sound KVL module"))
            << run.Complaints[0];
        EXPECT_TRUE(run.Complaints[1].starts_with("kvl2mod: cannot open missing.KVL: "))
            << run.Complaints[1];
    }
}

// A folder as SOURCE: each regular file in it that holds a module of the source's format,
// whatever its name, in name order, beside itself or into a folder; any other file is passed over
// and counted in the last line; its folders are not gone into without -r.
TEST_P(ManyModules, AFolderOfSourcesIsConvertedBesideItselfOrIntoAFolder) {
    TempDir dir;
    fs::create_directories(dir / "music" / "sub");
    fs::create_directory(dir / "out");
    WriteFile(dir / "music" / Source("a"), Song(converter, 1));
    WriteFile(dir / "music" / "tune", Song(converter, 2));  // a module by what it holds
    WriteFile(dir / "music" / "notes.txt", {'n', 'o'});
    WriteFile(dir / "music" / "sub" / Source("deeper"), Song(converter, 3));
    const ConverterRun into = Run(dir.Path, {"-v", "music", "out"});
    EXPECT_EQ(into.Code, 0) << into.Output;
    EXPECT_EQ(FilesUnder(dir / "out"),
              (Tree{{Target("a"), Converted(1)}, {Target("tune"), Converted(2)}}));
    const Lines lines = SplitLines(into.Output);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "2 converted, 1 other file passed over");
    const std::string first = In("music", Source("a")) + " -> " + In("out", Target("a")) + ": ";
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [&](const std::string& line) { return line.starts_with(first); }),
              1)
        << into.Output;

    const ConverterRun beside = Run(dir.Path, {"music"});
    EXPECT_EQ(beside.Code, 0) << beside.Output;
    EXPECT_EQ(ReadFile(dir / "music" / Target("a")), Converted(1));
    EXPECT_EQ(ReadFile(dir / "music" / Target("tune")), Converted(2));
    EXPECT_FALSE(fs::exists(dir / "music" / "sub" / Target("deeper")));
    EXPECT_EQ(SplitLines(beside.Output).back(), "2 converted, 1 other file passed over");
}

// -r goes down a tree of three levels: every module converted, into a folder TARGET as a mirror
// of the tree whose folders are made as needed (none for a folder without a module), or beside
// itself. A link to a folder is not followed, not even one that makes the tree a loop.
TEST_P(ManyModules, RecursiveMirrorsATreeAndNeverFollowsALinkToAFolder) {
    TempDir dir;
    const fs::path music = dir / "music";
    fs::create_directories(music / "one" / "two");
    fs::create_directories(music / "empty");
    fs::create_directories(dir / "elsewhere");
    WriteFile(music / Source("top"), Song(converter, 1));
    WriteFile(music / "cover.jpg", {0xFF, 0xD8});
    WriteFile(music / "one" / Source("middle"), Song(converter, 2));
    WriteFile(music / "one" / "two" / Source("bottom"), Song(converter, 3));
    WriteFile(music / "one" / "two" / "readme", {'r'});
    WriteFile(dir / "elsewhere" / Source("linked"), Song(converter, 4));
    bool linked = false;
#ifndef _WIN32
    fs::create_directory_symlink(dir / "elsewhere", music / "link");
    fs::create_directory_symlink(music, music / "one" / "loop");
    linked = true;
#endif
    const ConverterRun mirrored =
        Run(dir.Path, {"-r", "music", "out" + std::string(1, HostSeparator)});
    EXPECT_EQ(mirrored.Code, 0) << mirrored.Output;
    fs::create_directory(dir / "out");  // for the comparison where the run made none
    EXPECT_EQ(FilesUnder(dir / "out"), (Tree{{Target("top"), Converted(1)},
                                             {"one/" + Target("middle"), Converted(2)},
                                             {"one/two/" + Target("bottom"), Converted(3)}}));
    EXPECT_FALSE(fs::exists(dir / "out" / "empty"));
    EXPECT_EQ(SplitLines(mirrored.Output).back(), "3 converted, 2 other files passed over");

    const ConverterRun beside = Run(dir.Path, {"--recursive", "music"});
    EXPECT_EQ(beside.Code, 0) << beside.Output;
    EXPECT_EQ(ReadFile(music / "one" / "two" / Target("bottom")), Converted(3));
    EXPECT_EQ(ReadFile(music / Target("top")), Converted(1));
    EXPECT_FALSE(fs::exists(dir / "elsewhere" / Target("linked"))) << "a link was followed";
    RecordProperty("LinksToFolders", linked ? "tried" : "none on this system");
}

// Dropped on the program (Explorer starts it so on Windows, with a console of its own), every
// name is a source converted beside itself, a module named second as well, and a folder's
// modules too; each says what it wrote, as -v does. Dropped with nothing, it says how to use it.
TEST_P(ManyModules, ADropConvertsEachBesideItselfAndADropOfNothingSaysHow) {
    TempDir dir;
    fs::create_directory(dir / "folder");
    WriteFile(dir / Source("a"), Song(converter, 1));
    WriteFile(dir / Source("b"), Song(converter, 2));
    WriteFile(dir / "folder" / Source("c"), Song(converter, 3));
    const ConverterRun run =
        RunConverterIn(converter, dir.Path, {Source("a"), Source("b"), "folder"}, Launch::Dropped);
    EXPECT_EQ(run.Code, 0) << run.Output;
    EXPECT_EQ(ReadFile(dir / Source("b")), Song(converter, 2));
    EXPECT_EQ(ReadFile(dir / Target("b")), Converted(2));
    EXPECT_EQ(ReadFile(dir / "folder" / Target("c")), Converted(3));
    const Lines lines = SplitLines(run.Output);
    for (const std::string& written :
         {Source("a") + " -> " + Target("a") + ": ", Source("b") + " -> " + Target("b") + ": ",
          In("folder", Source("c")) + " -> " + In("folder", Target("c")) + ": "}) {
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [&](const std::string& line) { return line.starts_with(written); }),
                  1)
            << written << "\n"
            << run.Output;
    }

    const ConverterRun nothing = RunConverterIn(converter, dir.Path, {}, Launch::Dropped);
    EXPECT_EQ(nothing.Code, 1);
    const std::string program = veldran ? "veldran" : "kvl2mod";
    const std::string other = veldran ? "KVL" : "MOD";
    const Lines how = {"Drop " + Format() + " modules, or folders of them, on " + program +
                           ".exe: each is converted into a " + other + " module beside it.",
                       "Or open veldran.html in a web browser, and drop them there."};
    const Lines said = SplitLines(nothing.Output);
    ASSERT_GE(said.size(), how.size());
    EXPECT_EQ(Lines(said.end() - 2, said.end()), how);
}

// Amiga collections name a module mod.NAME: its conversion is NAME.KVL, and the way back
// NAME.MOD. Two of a folder that would take one name: the first written, the second not, since it
// would replace what this very run wrote.
TEST(AmigaNames, TakeTheirNameBothWaysAndNeverTakeEachOthers) {
    TempDir dir;
    WriteFile(dir / "mod.axelf", Song(Veldran, 1));
    WriteFile(dir / "MOD.Popcorn", Song(Veldran, 2));
    for (const char* name : {"mod.axelf", "MOD.Popcorn"}) {
        const ProgramOutput run = RunProgram({.Directory = dir.Path, .Arguments = {name}});
        EXPECT_EQ(run.Code, 0) << name << "\n" << run.Output;
    }
    EXPECT_EQ(ReadFile(dir / "axelf.KVL"), VeldranOf(Song(Veldran, 1)));
    EXPECT_EQ(ReadFile(dir / "Popcorn.KVL"), VeldranOf(Song(Veldran, 2)));
    const ProgramOutput back =
        RunProgram({.Program = Kvl2ModProgram, .Directory = dir.Path, .Arguments = {"axelf.KVL"}});
    EXPECT_EQ(back.Code, 0) << back.Errors;
    EXPECT_EQ(ReadFile(dir / "axelf.MOD"), Song(Veldran, 1));

    TempDir both;
    WriteFile(both / "axelf.mod", Song(Veldran, 1));
    WriteFile(both / "mod.axelf", Song(Veldran, 2));
    const ProgramOutput run = RunProgram({.Directory = both.Path, .Arguments = {"."}});
    EXPECT_EQ(run.Code, 5) << run.Output;
    EXPECT_EQ(ReadFile(both / "axelf.KVL"), VeldranOf(Song(Veldran, 1)));
    const std::string dot = std::string(".") + HostSeparator;
    const std::string refused = dot + "mod.axelf: " + dot + "axelf.KVL was written from " + dot +
                                "axelf.mod by this run and is not replaced";
    EXPECT_EQ(run.Lines,
              (Lines{"", std::string(VeldranBanner), refused, "1 converted, 1 not converted"}));
}

// kvl2mod's own name for its target, where it is taken, becomes the first free "NAME (2).MOD":
// two runs at once, each renaming only where the name is free, take two names, and neither
// replaces the other's file or the original module.
TEST(Kvl2ModFreeNames, TwoRunsAtOnceTakeTwoNamesAndReplaceNothing) {
    TempDir dir;
    const Bytes original = Song(Veldran, 1);
    const Bytes kvl = Song(Kvl2Mod, 2);
    WriteFile(dir / "song.MOD", original);
    WriteFile(dir / "song.KVL", kvl);
    const Bytes converted = Kvl2ModOf(kvl).value();
    for (int round = 0; round < 20; ++round) {
        StartedProgram first;
        StartedProgram second;
        StartProgram({.Program = Kvl2ModProgram, .Directory = dir.Path, .Arguments = {"song"}},
                     first);
        StartProgram({.Program = Kvl2ModProgram, .Directory = dir.Path, .Arguments = {"song"}},
                     second);
        const ProgramOutput one = FinishProgram(first);
        const ProgramOutput two = FinishProgram(second);
        EXPECT_EQ(one.Code, 0) << one.Errors;
        EXPECT_EQ(two.Code, 0) << two.Errors;
        Lines said = {one.Lines.empty() ? "" : one.Lines[0], two.Lines.empty() ? "" : two.Lines[0]};
        std::sort(said.begin(), said.end());
        EXPECT_EQ(said, (Lines{"song.KVL -> song (2).MOD: song.MOD exists",
                               "song.KVL -> song (3).MOD: song.MOD exists"}));
        EXPECT_EQ(FilesIn(dir.Path),
                  (Lines{"song (2).MOD", "song (3).MOD", "song.KVL", "song.MOD"}));
        EXPECT_EQ(ReadFile(dir / "song (2).MOD"), converted);
        EXPECT_EQ(ReadFile(dir / "song (3).MOD"), converted);
        EXPECT_EQ(ReadFile(dir / "song.MOD"), original);
        fs::remove(dir / "song (2).MOD");
        fs::remove(dir / "song (3).MOD");
    }
}

// Nothing any run writes replaces a module it was not given as its TARGET: a collection converted
// every way, both ways, some of its modules named as other modules' targets would be, and every
// original as it was afterwards. (A KVL module beside a MOD module of its name is that module's
// conversion, which veldran converts afresh: k.KVL is no original.)
TEST(ManyModulesAtOnce, NoRunReplacesAModuleItWasNotGivenAsItsTarget) {
    TempDir dir;
    const fs::path songs = dir / "songs";
    fs::create_directories(songs / "deeper" / "deepest");
    fs::create_directories(dir / "out");
    Tree originals;
    const auto add = [&](const std::string& path, const Bytes& bytes) {
        WriteFile(songs / PathFromUtf8(path), bytes);
        originals["songs/" + path] = bytes;
    };
    add("a.mod", Song(Veldran, 1));
    add("b.mod", Song(Veldran, 2));
    add("b.KVL", Song(Veldran, 3));  // a MOD module where b.mod's conversion would go
    add("c.KVL", Song(Veldran, 4));  // a MOD module named as a KVL module
    add("mod.a", Song(Veldran, 5));  // a.KVL, as a.mod
    WriteFile(songs / "k.KVL", Song(Kvl2Mod, 6));
    add("k.MOD", Song(Veldran, 7));  // where k.KVL's way back would go
    add("f.KVL", Song(Kvl2Mod, 11));
    add("deeper/d.mod", Song(Veldran, 8));
    add("deeper/deepest/e.mod", Song(Veldran, 9));
    add("deeper/deepest/g.KVL", Song(Kvl2Mod, 10));
    const std::string out = "out" + std::string(1, HostSeparator);
    const std::vector<Lines> runs = {
        {"songs/a.mod", "songs/b.mod"},
        {"songs/a.mod", "songs/b.mod", "songs/c.KVL", "songs/mod.a", "songs/b.KVL"},
        {"songs/a.mod", "songs/b.mod", "songs/b.KVL", "songs/c.KVL", out},
        {"songs"},
        {"songs", out},
        {"-r", "songs"},
        {"-r", "songs", out},
        {"songs/c.KVL"},
        {"songs/mod.a", "songs/a.mod"},
    };
    for (const Converter& converter : Converters) {
        for (const Lines& arguments : runs) {
            RunConverterProgram(converter, {.Directory = dir.Path, .Arguments = arguments});
            RunConverterIn(converter, dir.Path, arguments, Launch::Dropped);
            const Tree now = FilesUnder(dir.Path);
            for (const auto& [path, bytes] : originals) {
                const auto found = now.find(path);
                ASSERT_NE(found, now.end()) << path << " is gone after " << converter.Name;
                ASSERT_EQ(found->second, bytes) << path << " was replaced by " << converter.Name
                                                << " " << testing::PrintToString(arguments);
            }
        }
    }
}

}  // namespace
