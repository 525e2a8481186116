// SPDX-License-Identifier: MIT
// What the two converters do with their targets on every host: the writer's plan, folders as
// targets, names the program makes up, links, a target named like the source, and --sync. The
// cases that need POSIX (users, modes, devices, signals, races) are in target_file_posix_test.cpp,
// those of Windows in windows_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "host/target_file.h"
#include "tests/support/converters.h"
#include "tests/support/host_facts.h"
#include "tests/support/test_files.h"
#include "tests/support/write_faults.h"
#include "util/host_rules.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
const Bytes OldTarget = {'o', 'l', 'd'};

// Names in the order FilesIn gives them.
Lines Sorted(Lines names) {
    std::sort(names.begin(), names.end());
    return names;
}

// An access ACL as Linux keeps it, built here from its layout: version 2, then entries of a tag,
// the rwx bits and an ID, all little-endian.
Bytes AccessAcl(const std::vector<std::pair<std::uint16_t, std::uint16_t>>& entries) {
    Bytes acl = {2, 0, 0, 0};
    for (const auto& [tag, bits] : entries) {
        const Bytes entry = {static_cast<std::uint8_t>(tag),
                             static_cast<std::uint8_t>(tag >> 8),
                             static_cast<std::uint8_t>(bits),
                             0,
                             0,
                             0,
                             0,
                             0};
        acl.insert(acl.end(), entry.begin(), entry.end());
    }
    return acl;
}

constexpr std::uint16_t AclOwner = 0x01, AclUser = 0x02, AclGroup = 0x04, AclMask = 0x10,
                        AclOther = 0x20;

// The decisions, from what a name holds alone and what its folder allows. A replaced file keeps
// its permission bits, its access ACL and its owner, is created with the owner's bits alone, and
// never carries set-user-ID, set-group-ID or sticky; a new file, and a file that replaces a link,
// gets what any new file gets there. Where the ACL cannot be set, the group bits come from its
// group entry, not from its mask, which the mode shows.
TEST(PlanTarget, DecidesFromWhatTheNameItselfHoldsAndWhatItsFolderAllows) {
    const SystemError looked_at = IsADirectoryError() + 1;  // any error of the system's
    const SystemError write_error = IsADirectoryError() + 2;
    const SystemError unsyncable = IsADirectoryError() + 3;
    const TargetPlan new_file = {.Action = TargetAction::Replace, .CreateMode = 0666};
    // chmod 600; setfacl -m u:nobody:rw,g::---,m::rw: the mode shows the mask as group bits.
    const Bytes acl =
        AccessAcl({{AclOwner, 6}, {AclUser, 6}, {AclGroup, 0}, {AclMask, 6}, {AclOther, 0}});
    const TargetPlan append_only = {.Action = TargetAction::Refuse,
                                    .Refusal = TargetRefusal::FolderAppendOnly};
    struct Case {
        const char* Label;
        NameFacts Facts;
        TargetPlan Expected;
    };
    const std::vector<Case> cases = {
        {"a new name",
         {.Kind = NameKind::Missing},
         {.Action = TargetAction::Replace, .CreateMode = 0666}},
        {"a writable file",
         {.Kind = NameKind::Regular, .Mode = 0664, .Owner = 7, .Group = 8},
         {.Action = TargetAction::Replace,
          .CreateMode = 0600,
          .SetMode = true,
          .Mode = 0664,
          .KeepOwner = true,
          .Owner = 7,
          .Group = 8,
          .ModeWithoutAcl = 0664}},
        {"a file with an access ACL",
         {.Kind = NameKind::Regular, .Mode = 0660, .Acl = acl},
         {.Action = TargetAction::Replace,
          .CreateMode = 0600,
          .SetMode = true,
          .Mode = 0660,
          .KeepOwner = true,
          .Acl = acl,
          .ModeWithoutAcl = 0600}},
        {"set-user-ID, set-group-ID and sticky",
         {.Kind = NameKind::Regular, .Mode = 07755},
         {.Action = TargetAction::Replace,
          .CreateMode = 0700,
          .SetMode = true,
          .Mode = 0755,
          .KeepOwner = true,
          .ModeWithoutAcl = 0755}},
        {"a file the user may not write",
         {.Kind = NameKind::Regular, .WriteError = write_error, .Mode = 0644},
         {.Action = TargetAction::Refuse, .Error = write_error}},
        {"a file whose ACL cannot be read",
         {.Kind = NameKind::Regular, .Mode = 0644, .AclError = looked_at},
         {.Action = TargetAction::Refuse, .Error = looked_at}},
        {"an immutable or append-only file",
         {.Kind = NameKind::Regular, .Mode = 0644, .Unreplaceable = true},
         {.Action = TargetAction::Refuse, .Refusal = TargetRefusal::Unreplaceable}},
        {"a link, whatever it points to",
         {.Kind = NameKind::Link, .Mode = 0666, .Owner = 1234},
         {.Action = TargetAction::Replace, .CreateMode = 0666}},
        {"a FIFO, a device or a stream",
         {.Kind = NameKind::Stream},
         {.Action = TargetAction::WriteInto}},
        {"a console",
         {.Kind = NameKind::Terminal},
         {.Action = TargetAction::Refuse, .Refusal = TargetRefusal::Terminal}},
        {"a block device or a socket",
         {.Kind = NameKind::Node},
         {.Action = TargetAction::Refuse, .Refusal = TargetRefusal::NotAFile}},
        {"a directory",
         {.Kind = NameKind::Directory},
         {.Action = TargetAction::Refuse, .Error = IsADirectoryError()}},
        {"a name that cannot be looked at",
         {.Kind = NameKind::Unknown, .Error = looked_at},
         {.Action = TargetAction::Refuse, .Error = looked_at}},
    };
    const auto expect = [](const TargetPlan& plan, const TargetPlan& expected,
                           const std::string& label) {
        EXPECT_EQ(plan.Action, expected.Action) << label;
        EXPECT_EQ(plan.Refusal, expected.Refusal) << label;
        EXPECT_EQ(plan.Error, expected.Error) << label;
        EXPECT_EQ(plan.CreateMode, expected.CreateMode) << label;
        EXPECT_EQ(plan.SetMode, expected.SetMode) << label;
        EXPECT_EQ(plan.Mode, expected.Mode) << label;
        EXPECT_EQ(plan.KeepOwner, expected.KeepOwner) << label;
        EXPECT_EQ(plan.Owner, expected.Owner) << label;
        EXPECT_EQ(plan.Group, expected.Group) << label;
        EXPECT_EQ(plan.Acl, expected.Acl) << label;
        EXPECT_EQ(plan.ModeWithoutAcl, expected.ModeWithoutAcl) << label;
    };
    for (const Case& c : cases) {
        expect(PlanTarget({}, c.Facts, {}), c.Expected, c.Label);
        // A write that must not replace anything takes a free name only; a folder in the way is
        // still said to be one.
        const TargetPlan taken =
            c.Facts.Kind == NameKind::Unknown || c.Facts.Kind == NameKind::Directory
                ? c.Expected
                : TargetPlan{.Action = TargetAction::Refuse, .Refusal = TargetRefusal::Exists};
        expect(PlanTarget({}, c.Facts, {.Replace = false}),
               c.Facts.Kind == NameKind::Missing ? new_file : taken,
               std::string(c.Label) + ", not to replace");
        // A folder that gives no name up takes no new file, nor one to be synced a folder that
        // cannot be; what is written into, or refused for itself, is as before.
        const bool makes_a_file = c.Expected.Action == TargetAction::Replace;
        expect(PlanTarget({.AppendOnly = true}, c.Facts, {}),
               makes_a_file ? append_only : c.Expected,
               std::string(c.Label) + ", in an append-only folder");
        expect(PlanTarget({.SyncError = unsyncable}, c.Facts, {.Sync = true}),
               makes_a_file ? TargetPlan{.Action = TargetAction::Refuse,
                                         .Refusal = TargetRefusal::FolderNotSyncable,
                                         .Error = unsyncable}
                            : c.Expected,
               std::string(c.Label) + ", to be synced in a folder that cannot be");
        expect(PlanTarget({.SyncError = unsyncable}, c.Facts, {}), c.Expected,
               std::string(c.Label) + ", not synced, in a folder that cannot be");
    }

    // What an opened stream turns out to be: written, refused, or, where something else has
    // taken the name since, never written and the name replaced as a new file.
    expect(PlanOpened({}, OpenedAs::Stream, {}), {.Action = TargetAction::WriteInto},
           "opened a stream");
    expect(PlanOpened({}, OpenedAs::Terminal, {}),
           {.Action = TargetAction::Refuse, .Refusal = TargetRefusal::Terminal},
           "opened a terminal");
    expect(PlanOpened({}, OpenedAs::Unread, {}),
           {.Action = TargetAction::Refuse, .Refusal = TargetRefusal::NoReader},
           "a FIFO that no process reads");
    expect(PlanOpened({}, OpenedAs::Other, {}), new_file, "opened something else");
    expect(PlanOpened({.AppendOnly = true}, OpenedAs::Other, {}), append_only,
           "something else, in an append-only folder");
}

// The group bits a file gets where its ACL cannot be carried over: those of the group entry when
// the ACL has a mask (which the mode shows), the mode's own when it has none or is not an ACL.
TEST(PlanTarget, TakesTheGroupBitsFromTheAclsGroupEntryBehindItsMask) {
    struct Case {
        const char* Label;
        std::uint32_t Mode;
        Bytes Acl;
        std::uint32_t Expected;
    };
    const std::vector<Case> cases = {
        {"masked", 0670, AccessAcl({{AclOwner, 6}, {AclGroup, 4}, {AclMask, 7}, {AclOther, 0}}),
         0640},
        {"no mask", 0640, AccessAcl({{AclOwner, 6}, {AclGroup, 4}, {AclOther, 0}}), 0640},
        // Every entry is read, the last one too, in whatever order the entries come.
        {"the mask last", 0670,
         AccessAcl({{AclOwner, 6}, {AclOther, 0}, {AclGroup, 4}, {AclMask, 7}}), 0640},
        {"no ACL", 0664, {}, 0664},
        {"another version", 0670, {3, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0}, 0670},
        {"a mask entry cut short", 0670, {2, 0, 0, 0, 0x10, 0, 7, 0}, 0670},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ModeFromAclGroupEntry(c.Mode, c.Acl), c.Expected) << c.Label;
    }
}

class TargetFile : public testing::TestWithParam<Converter> {
  protected:
    const Converter& converter = GetParam();
    std::string Source(const std::string& base) const { return SourceName(converter, base); }
    std::string Target(const std::string& base) const { return TargetName(converter, base); }
};

INSTANTIATE_TEST_SUITE_P(BothConverters, TargetFile, testing::ValuesIn(Converters), ConverterName);

TEST_P(TargetFile, AMissingFolderOrAFolderInTheWayIsReportedAndLeavesNothingBehind) {
    TempDir dir;
    WriteFile(dir / Source("SONG"), converter.Source());
    fs::create_directories(dir / Target("SONG") / "inside");
    WriteFile(dir / Target("SONG") / "inside" / "keep", {1, 2, 3});

    const ConverterRun missing = RunConverterIn(converter, dir.Path, {"SONG", "out/SONG"});
    EXPECT_EQ(missing.Code, 5);
    EXPECT_EQ(missing.Complaints,
              Lines{CannotWriteLine(converter, "out/" + Target("SONG"), MissingFolderText())});
    // A folder named as TARGET is where the target goes; one that is missing is said so.
    const ConverterRun missing_folder = RunConverterIn(converter, dir.Path, {"SONG", "out/"});
    EXPECT_EQ(missing_folder.Code, 5);
    EXPECT_EQ(missing_folder.Complaints,
              Lines{CannotWriteLine(converter, "out/" + Target("SONG"), MissingFolderText())});

    // A folder where the target's own name would go (a folder named as TARGET is one to write
    // into).
    const ConverterRun directory = RunConverterIn(converter, dir.Path, {"SONG"});
    EXPECT_EQ(directory.Code, 5);
    EXPECT_EQ(directory.Complaints,
              Lines{CannotWriteLine(converter, Target("SONG"), DirectoryTargetText())});
    EXPECT_EQ(ReadFile(dir / Target("SONG") / "inside" / "keep"), (Bytes{1, 2, 3}));
    EXPECT_EQ(FilesIn(dir.Path), Lines{Source("SONG")});
}

// A folder as TARGET, named with or without a separator at its end: the target goes into it
// under the source's last name component, so that each of several conversions into one folder
// keeps a file of its own.
TEST_P(TargetFile, AFolderAsTargetTakesEachSourcesOwnName) {
    TempDir dir;
    fs::create_directories(dir / "music");
    fs::create_directories(dir / "out");
    const Bytes converted = ConvertedSource(converter);
    const std::string separator(1, HostSeparator);
    struct Case {
        std::string Source;
        std::string Target;
        std::string Written;
    };
    const std::vector<Case> cases = {
        {"first", "out", "out/" + Target("first")},
        {Source("second"), "out/", "out/" + Target("second")},
        {"music/third", "out" + separator, "out/" + Target("third")},
        {"music/fourth", "./", Target("fourth")},
    };
    for (const Case& c : cases) {
        const std::string source =
            c.Source.find('.') == std::string::npos ? Source(c.Source) : c.Source;
        WriteFile(dir / source, converter.Source());
        const ConverterRun run = RunConverterIn(converter, dir.Path, {c.Source, c.Target});
        EXPECT_EQ(run.Code, 0) << c.Source << " " << c.Target << "\n" << run.Output;
        EXPECT_EQ(ReadFile(dir / c.Written), converted) << c.Written;
    }
    EXPECT_EQ(FilesIn(dir / "out"), (Lines{Target("first"), Target("second"), Target("third")}));
    EXPECT_EQ(FilesIn(dir.Path), Sorted({Source("first"), Source("second"), Target("fourth")}));
}

// A target whose name the program makes up itself: veldran's replaces an older conversion, as it
// always has; kvl2mod's never replaces a file, since it may be the very module that the KVL
// module was converted from (the same file, where case does not count). A name typed as TARGET
// replaces the file it names.
TEST_P(TargetFile, AMadeUpTargetReplacesAFileOnlyWhereTheProgramSaysSo) {
    TempDir dir;
    fs::create_directories(dir / "out");
    const Bytes converted = ConvertedSource(converter);
    WriteFile(dir / Source("SONG"), converter.Source());
    for (const Lines& arguments : {Lines{"SONG"}, Lines{"SONG", "out"}}) {
        const std::string written = arguments.size() == 1
                                        ? Target("SONG")
                                        : "out" + std::string(1, HostSeparator) + Target("SONG");
        WriteFile(dir / written, OldTarget);
        const ConverterRun run = RunConverterIn(converter, dir.Path, arguments);
        if (converter.MadeUpTargetReplaces) {
            EXPECT_EQ(run.Code, 0) << written << "\n" << run.Output;
            EXPECT_EQ(ReadFile(dir / written), converted) << written;
        } else {
            // The first free name instead, and a line that says so.
            const std::string free =
                written.substr(0, written.size() - Target("").size()) + " (2)" + Target("");
            EXPECT_EQ(run.Code, 0) << written;
            EXPECT_TRUE(run.Complaints.empty()) << testing::PrintToString(run.Complaints);
            EXPECT_EQ(SplitLines(run.Output),
                      Lines{Source("SONG") + " -> " + free + ": " + written + " exists"});
            EXPECT_EQ(ReadFile(dir / written), OldTarget) << written;
            EXPECT_EQ(ReadFile(dir / free), converted) << free;
            fs::remove(dir / free);
        }
    }
    const ConverterRun typed = RunConverterIn(converter, dir.Path, {"SONG", Target("SONG")});
    EXPECT_EQ(typed.Code, 0) << typed.Output;
    EXPECT_EQ(ReadFile(dir / Target("SONG")), converted);
    EXPECT_EQ(FilesIn(dir.Path), Sorted({Target("SONG"), Source("SONG")}));
}

// The way back of a module named in lower case, as most are: veldran writes song.KVL, and
// kvl2mod's own name for its target is song.MOD, which where case does not count (Windows) is
// the original itself. It stays as it was.
TEST_P(TargetFile, TheWayBackNeverReplacesTheOriginalModule) {
    if (converter.MadeUpTargetReplaces) {
        GTEST_SKIP() << "only the way back makes up the name of a module that may exist";
    }
    TempDir dir;
    const Bytes original = Veldran.Source();
    WriteFile(dir / "adventures.mod", original);
    ASSERT_EQ(RunConverterIn(Veldran, dir.Path, {"adventures.mod"}).Code, 0);
    const ConverterRun back = RunConverterIn(converter, dir.Path, {"adventures.KVL"});
    EXPECT_EQ(ReadFile(dir / "adventures.mod"), original);
    if (HostNamesIgnoreCase) {
        EXPECT_EQ(back.Code, 0);
        EXPECT_EQ(SplitLines(back.Output),
                  Lines{"adventures.KVL -> adventures (2).MOD: adventures.MOD exists"});
        EXPECT_EQ(FilesIn(dir.Path),
                  (Lines{"adventures (2).MOD", "adventures.KVL", "adventures.mod"}));
    } else {
        EXPECT_EQ(back.Code, 0) << back.Output;
        EXPECT_EQ(FilesIn(dir.Path), (Lines{"adventures.KVL", "adventures.MOD", "adventures.mod"}));
    }
}

// A file with a second hard link is replaced under the name given, and the other name keeps the
// old file. (Symbolic links, which Windows makes only with a privilege, are POSIX cases.)
TEST_P(TargetFile, AHardLinkedTargetIsReplacedUnderItsOwnNameOnly) {
    TempDir dir;
    WriteFile(dir / Source("SONG"), converter.Source());
    WriteFile(dir / Target("hard"), OldTarget);
    fs::create_hard_link(dir / Target("hard"), dir / "other");
    const ConverterRun run = RunConverterIn(converter, dir.Path, {"SONG", "hard"});
    EXPECT_EQ(run.Code, 0) << run.Output;
    EXPECT_EQ(ReadFile(dir / Target("hard")), ConvertedSource(converter));
    EXPECT_EQ(ReadFile(dir / "other"), OldTarget);
}

TEST_P(TargetFile, ATargetNamedLikeTheSourceReplacesItByItsConvertedForm) {
    TempDir dir;
    WriteFile(dir / Source("SONG"), converter.Source());
    const ConverterRun run = RunConverterIn(converter, dir.Path, {Source("SONG"), Source("SONG")});
    EXPECT_EQ(run.Code, 0) << run.Output;
    EXPECT_EQ(ReadFile(dir / Source("SONG")), ConvertedSource(converter));
    EXPECT_EQ(FilesIn(dir.Path), Lines{Source("SONG")});
}

// --sync changes when the bytes reach the disk, never which: the same target, in the place of
// an old one and as a new file. (That it syncs is seen from the system calls, on POSIX.)
TEST_P(TargetFile, SyncWritesTheSameTarget) {
    TempDir dir;
    WriteFile(dir / Source("SONG"), converter.Source());
    WriteFile(dir / Target("OLD"), OldTarget);
    for (const std::string target : {"OLD", "NEW"}) {
        const ConverterRun run = RunConverterIn(converter, dir.Path, {"--sync", "SONG", target});
        EXPECT_EQ(run.Code, 0) << run.Output;
        EXPECT_TRUE(run.Complaints.empty());
        EXPECT_EQ(ReadFile(dir / Target(target)), ConvertedSource(converter)) << target;
    }
    EXPECT_EQ(FilesIn(dir.Path), Sorted({Target("NEW"), Target("OLD"), Source("SONG")}));
}

// A lone "-" is standard input as SOURCE and standard output as TARGET, on every system, and a
// stream as SOURCE without a TARGET is written to standard output: the module comes out alone,
// and what the run says (veldran's banner too) goes to standard error.
TEST_P(TargetFile, DashIsStandardInputAndStandardOutput) {
    TempDir dir;
    WriteFile(dir / Source("SONG"), converter.Source());
    const Bytes converted = ConvertedSource(converter);
    const std::string banner =
        converter.Name == Veldran.Name ? HostLines("\n" + std::string(VeldranBanner) + "\n") : "";
    for (const Lines& arguments : {Lines{"-", "-"}, Lines{"-"}, Lines{"-v", "-"}}) {
        const ProgramOutput run = RunProgram({.Program = converter.Program(),
                                              .Directory = dir.Path,
                                              .Arguments = arguments,
                                              .Input = dir / Source("SONG")});
        EXPECT_EQ(run.Code, 0) << arguments.size() << "\n" << run.Errors;
        EXPECT_EQ(Bytes(run.Output.begin(), run.Output.end()), converted) << arguments.size();
        EXPECT_TRUE(run.Errors.starts_with(banner)) << run.Errors;
        if (arguments[0] == "-v") {
            EXPECT_NE(run.Errors.find("- -> -: "), std::string::npos) << run.Errors;
        } else {
            EXPECT_EQ(run.Errors, banner);
        }
    }
    EXPECT_EQ(FilesIn(dir.Path), Lines{Source("SONG")});
}

}  // namespace
