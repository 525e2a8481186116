// SPDX-License-Identifier: MIT
#include "cli/converter_run.h"

#include <algorithm>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

#include "cli/messages.h"
#include "cli/options.h"
#include "cli/report_text.h"
#include "convert/mod_to_kvl.h"
#include "host/file_io.h"
#include "host/target_file.h"
#include "util/escaped_text.h"

namespace {

constexpr std::string_view FileNotFound = "File not found.";
constexpr std::string_view NameAFolderLast = "to convert several modules, name a folder last";
// The free names a made-up target tries where its own is taken: "song (2).MOD" to "song
// (100).MOD".
constexpr std::size_t LastFreeNumber = 100;

// What a run over several files has done, for the line that sums up a folder.
struct Tally {
    std::size_t Converted = 0;
    std::size_t Failed = 0;
    std::size_t PassedOver = 0;  // files of a folder that hold no module of the source's format
    bool Folder = false;         // a folder was among the sources
    // The targets written so far, as the system compares names, and their sources: a later
    // conversion of the same run never replaces one.
    std::vector<std::pair<std::string, std::string>> Written;
};

// A run: the converter, its command line and what it says.
struct Run {
    const ConverterKind& Kind;
    const CommandLine& Line;
    bool Dropped;
    Messages& Said;
    Tally& Done;

    bool Classic() const { return Kind.Style == MessageStyle::Classic; }
    // A drop shows what it wrote, as -v does: there is no other way to see it.
    bool Verbose() const { return Line.Verbose || Dropped; }
};

// A wrong command line: in the Classic style the usage line alone (and where several names are
// the trouble, how to give them), in the Tool style what is wrong with the usage in the same line.
ConverterExit Usage(const Run& run, const std::string& problem, bool several = false) {
    if (!run.Classic()) {
        return Fail(run.Said, WithUsage(problem, run.Kind.Usage), ConverterExit::Usage);
    }
    Complain(run.Said, run.Kind.Usage);
    if (several) {
        std::string hint(NameAFolderLast);
        hint.front() = 'T';
        Complain(run.Said, hint + ".");
    }
    return ConverterExit::Usage;
}

// What the converter says where memory runs out before it knows of a source, or where it cannot
// name one without memory: in the Classic style its message as ever, in the Tool style the words
// alone.
std::string_view OutOfMemoryLine(const ConverterKind& kind) {
    return kind.Style == MessageStyle::Classic ? kind.OutOfMemory : OutOfMemoryWords;
}

ConverterExit OutOfMemory(const Run& run, const std::string& name) {
    if (run.Classic()) {
        return Fail(run.Said, run.Kind.OutOfMemory, ConverterExit::OutOfMemory);
    }
    return Fail(run.Said, std::string(run.Kind.OutOfMemory) + " " + name,
                ConverterExit::OutOfMemory);
}

std::string CannotRead(const Run& run, const std::string& name, SystemError error) {
    return (run.Classic() ? "Cannot read " : "cannot read ") + name + ": " + ErrorText(error);
}

// The complaint and the exit code of a source that could not be read whole.
ConverterExit Unread(const Run& run, const SourceBytes& source, const std::string& name) {
    const bool classic = run.Classic();
    switch (source.Status) {
        case SourceReadStatus::CannotOpen:
            if (!classic) {
                return Fail(run.Said, "cannot open " + name + ": " + ErrorText(source.Error),
                            ConverterExit::CannotOpen);
            }
            // A file that is there but cannot be opened (no permission, no descriptor left,
            // another program holding it) is not "not found": the user needs the real reason.
            if (!IsMissing(source.Error)) {
                return Fail(run.Said, CannotRead(run, name, source.Error),
                            ConverterExit::CannotRead);
            }
            return Fail(run.Said, FileNotFound, ConverterExit::CannotOpen);
        case SourceReadStatus::NotRegular:
            return Fail(run.Said,
                        classic ? std::string(FileNotFound)
                                : "cannot open " + name + ": not a regular file",
                        ConverterExit::CannotOpen);
        case SourceReadStatus::Terminal:
            return Fail(run.Said,
                        (classic ? "Cannot read " : "cannot read ") + name + ": " +
                            std::string(NotReadFromTerminal),
                        ConverterExit::CannotRead);
        case SourceReadStatus::CannotRead:
            return Fail(run.Said, CannotRead(run, name, source.Error), ConverterExit::CannotRead);
        case SourceReadStatus::OutOfMemory:
        case SourceReadStatus::Read:
            break;
    }
    return OutOfMemory(run, name);
}

// The complaint and the exit code of a conversion that did not come off: what the conversion says
// of the source, in the Tool style after its name.
ConverterExit Refuse(const Run& run, const ConversionReport& report, const std::string& name) {
    if (report.Status == ConversionStatus::OutOfMemory) {
        return OutOfMemory(run, name);
    }
    return Fail(run.Said, run.Classic() ? report.Message : name + " " + report.Message,
                ExitFor(report.Status));
}

ConverterExit Unwritten(const Run& run, const TargetWrite& written, const std::string& name) {
    // A name the program made up itself ("song.MOD" for song.KVL) may be the very module the
    // source was made from, the same file where case does not count: only a name the user typed
    // replaces a file.
    if (written.Refusal == TargetRefusal::Exists) {
        return Fail(run.Said, name + " exists; name it as TARGET to replace it",
                    ConverterExit::CannotWrite);
    }
    return Fail(
        run.Said,
        (run.Classic() ? "Cannot write " : "cannot write ") + name + ": " + WhyNotWritten(written),
        ConverterExit::CannotWrite);
}

// Whether the file holds a module of the source's format, judged by its first bytes.
bool HoldsSourceModule(const Run& run, const std::string& name) {
    const SourceBytes head = ReadSourceBytes(name, run.Kind.ProbeSize);
    return head.Status == SourceReadStatus::Read && run.Kind.HoldsSource(head.View());
}

// Why a target that would be replaced must not be, if it must not: it holds a module of the
// source's own format, another song, and is not the source itself where that may be replaced by
// its conversion; or an earlier conversion of this run wrote it. Empty where it may be replaced.
std::string WhyNotReplaced(const Run& run, const FileNames& names) {
    const std::string folded = FoldedCase(names.Target);
    for (const auto& [written, from] : run.Done.Written) {
        if (written == folded) {
            return DisplayName(names.Target) + " was written from " + DisplayName(from) +
                   " by this run and is not replaced";
        }
    }
    if (LookAtTargetName(names.Target).Kind != NameKind::Regular ||
        (names.SourceMayBeReplaced && IsSameFile(names.Source, names.Target)) ||
        !HoldsSourceModule(run, names.Target)) {
        return {};
    }
    std::string why = DisplayName(names.Target) + " is a " + std::string(run.Kind.SourceFormat) +
                      " module and is not replaced";
    if (!names.TargetMadeUp) {
        why += "; ";
        why += NameAFolderLast;
    }
    return why;
}

// Writes the target: in place of what is there, or, where the name was made up and nothing is
// to be replaced, under the first of its free names ("song (2).MOD") where its own is taken.
// `target` becomes the name written.
TargetWrite WriteTarget(const Run& run, const FileNames& names, bool replace,
                        std::span<const ByteView> pieces, std::string& target) {
    const TargetOptions options{.Replace = replace, .Sync = run.Line.Sync};
    target = names.Target;
    TargetWrite written = WriteTargetFile(target, pieces, options);
    for (std::size_t number = 2;
         !replace && names.TargetMadeUp && written.Refusal == TargetRefusal::Exists &&
         number <= LastFreeNumber;
         ++number) {
        target = NumberedName(names.Target, number);
        // Renamed only where the name is free: a run beside this one that took it meanwhile
        // makes this one go on to the next.
        written = WriteTargetFile(target, pieces, options);
    }
    if (written.Refusal == TargetRefusal::Exists) {
        target = names.Target;
    }
    return written;
}

// One conversion: read, convert, flip, write, report.
ConverterExit Convert(const Run& run, const FileNames& names) {
    const bool verbose = run.Verbose();
    const std::string source_name = DisplayName(names.Source);
    OwnedSong song;
    if (!song.Ready()) {
        return OutOfMemory(run, source_name);
    }
    SourceBytes source = ReadSourceBytes(names.Source, run.Kind.LargestSource);
    if (source.Status != SourceReadStatus::Read) {
        return Unread(run, source, source_name);
    }
    ConvertedModule converted;
    const ConversionReport report = run.Kind.Convert(song.Model, source, verbose, converted);
    if (!report.Converted()) {
        return Refuse(run, report, source_name);
    }
    if (report.Truncated) {
        Say(run.Said, TruncatedWarning);
    }
    const bool replace = run.Kind.MadeUpTargetReplaces || !names.TargetMadeUp;
    if (replace) {
        if (const std::string why = WhyNotReplaced(run, names); !why.empty()) {
            return Fail(run.Said, why, ConverterExit::CannotWrite);
        }
    }
    if (const SystemError error = MakeMirrorFolders(names); error != 0) {
        return Unwritten(run, {.Error = error}, DisplayName(names.Target));
    }
    // The source is the run's own copy: its bodies take the target's sign where they lie.
    const std::span<const ByteView> pieces = converted.FlipWhereTheyLie(source.Writable());
    std::string target;
    const TargetWrite written = WriteTarget(run, names, replace, pieces, target);
    const std::string target_name = DisplayName(target);
    if (!written.Written()) {
        return Unwritten(run, written, target_name);
    }
    run.Done.Written.emplace_back(FoldedCase(target), names.Source);
    if (target != names.Target) {
        Say(run.Said,
            source_name + " -> " + target_name + ": " + DisplayName(names.Target) + " exists");
    }
    if (const std::string warning = AclNotCarriedWarning(written, target_name); !warning.empty()) {
        if (run.Classic()) {
            Say(run.Said, "Warning: " + warning + ".");
        } else {
            Complain(run.Said, "warning: " + warning);
        }
    }
    if (verbose) {
        SayWhole(run.Said, ReportText(source_name, target_name, report), "cannot write the report");
    }
    // The new file is in place either way; only where --sync was asked, and failed, is it not
    // known to be on the disk.
    if (const std::string unsure = NotDurableComplaint(written, target_name); !unsure.empty()) {
        return Fail(run.Said, unsure, ConverterExit::NotDurable);
    }
    return ConverterExit::Converted;
}

// A file the program found itself, converted: one of a folder only where its content is a
// module of the source's format, any other passed over and counted.
ConverterExit ConvertFound(const Run& run, const FileNames& names) {
    if (names.Listed) {
        const SourceBytes head = ReadSourceBytes(names.Source, run.Kind.ProbeSize);
        if (head.Status != SourceReadStatus::Read) {
            ++run.Done.Failed;
            return Unread(run, head, DisplayName(names.Source));
        }
        if (!run.Kind.HoldsSource(head.View())) {
            ++run.Done.PassedOver;
            return ConverterExit::Converted;
        }
    }
    const ConverterExit code = Convert(run, names);
    ++(code == ConverterExit::Converted ? run.Done.Converted : run.Done.Failed);
    return code;
}

// Every conversion that one source of several stands for, each message in the Classic style
// after its file's name (the Tool style names the file in every complaint already).
ConverterExit ConvertSource(const Run& run, const std::string& source, const std::string& folder,
                            bool several) {
    const SourceKind kind = KindOfSource(source);
    const SourceFiles files =
        FilesOfSource(source, kind, folder, run.Line.Recursive, run.Kind.Roles);
    const auto about = [&run](const std::string& name) {
        if (run.Classic()) {
            run.Said.About = DisplayName(name) + ": ";
        }
    };
    ConverterExit worst = ConverterExit::Converted;
    if (kind == SourceKind::Wildcard && files.Files.empty()) {
        // A wildcard alone that matches nothing is a name that is not there.
        if (several) {
            about(source);
        }
        worst = Fail(
            run.Said,
            run.Classic() ? std::string(FileNotFound) : "no file matches " + DisplayName(source),
            ConverterExit::CannotOpen);
    }
    run.Done.Folder = run.Done.Folder || kind == SourceKind::Folder;
    for (const UnlistedFolder& unlisted : files.Unlisted) {
        about(unlisted.Folder);
        ++run.Done.Failed;
        worst = std::max(
            worst, Fail(run.Said, CannotRead(run, DisplayName(unlisted.Folder), unlisted.Error),
                        ConverterExit::CannotRead));
    }
    for (const FileNames& names : files.Files) {
        about(names.Source);
        worst = std::max(worst, ConvertFound(run, names));
    }
    run.Said.About.clear();
    return worst;
}

std::string Counted(std::size_t count, std::string_view one, std::string_view many) {
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// "12 converted, 3 other files passed over": the last line of a run over a folder.
std::string FolderSum(const Tally& done) {
    std::string sum = std::to_string(done.Converted) + " converted";
    if (done.Failed != 0) {
        sum += ", " + std::to_string(done.Failed) + " not converted";
    }
    if (done.PassedOver != 0) {
        sum += ", " + Counted(done.PassedOver, "other file", "other files") + " passed over";
    }
    return sum;
}

// What a program dropped on with nothing, or double-clicked, says of how it is used.
ConverterExit SayHowToDrop(const Run& run) {
    const ConverterKind& kind = run.Kind;
    Say(run.Said, "Drop " + std::string(kind.SourceFormat) + " modules, or folders of them, on " +
                      std::string(kind.Program) + ".exe: each is converted into a " +
                      std::string(kind.TargetFormat) + " module beside it.");
    Say(run.Said, "Or open veldran.html in a web browser, and drop them there.");
    return ConverterExit::Usage;
}

// The conversions the names stand for (`plan`), each in turn; the highest exit code is the run's.
ConverterExit ConvertAll(const Run& run, const RunPlan& plan) {
    if (run.Dropped && run.Line.Names.empty()) {
        return SayHowToDrop(run);
    }
    switch (plan.Form) {
        case RunForm::NoSource:
            return Usage(run, "no SOURCE given");
        case RunForm::StreamIntoFolder:
            return Usage(run, "a SOURCE read from a stream has no name to take into the folder " +
                                  Quoted(plan.Typed) + "; name the TARGET");
        case RunForm::TargetNotAFolder:
            if (plan.Sources.size() > 1) {
                return Usage(run,
                             Quoted(plan.Typed) + " is no folder: " + std::string(NameAFolderLast),
                             true);
            }
            return Usage(
                run,
                std::string(plan.Wildcard ? "a SOURCE with a wildcard" : "a folder SOURCE") +
                    " is written into a folder, and " + Quoted(plan.Typed) + " is none",
                true);
        case RunForm::One:
            if (KindOfSource(plan.Sources.front()) == SourceKind::File) {
                FileNames names = NamesForRun(plan.Sources.front(), plan.Target, run.Kind.Roles);
                names.SourceMayBeReplaced = !names.TargetMadeUp;
                return Convert(run, names);
            }
            break;
        case RunForm::Several:
            break;
    }
    ConverterExit worst = ConverterExit::Converted;
    for (const std::string& source : plan.Sources) {
        worst = std::max(worst, ConvertSource(run, source, plan.Target, plan.Sources.size() > 1));
    }
    if (run.Done.Folder) {
        Say(run.Said, FolderSum(run.Done));
    }
    return worst;
}

ConverterExit Answer(const Run& run) {
    if (run.Line.Asked == Request::Version) {
        Say(run.Said, run.Kind.Version);
        return ConverterExit::Shown;
    }
    // The names are looked at before anything is said: where a target is standard output, the
    // run's words, its banner too, must go elsewhere. Only one SOURCE and its TARGET may be; the
    // targets of several go into folders.
    RunPlan plan;
    if (run.Line.Asked == Request::Convert) {
        plan = PlanRun(run.Line.Names, run.Dropped);
        if (plan.Form == RunForm::One) {
            KeepStandardOutputForTheTarget(
                run.Said, NamesForRun(plan.Sources.front(), plan.Target, run.Kind.Roles).Target);
        }
    }
    if (run.Classic()) {
        Say(run.Said, "");
        Say(run.Said, run.Kind.Version);
    }
    switch (run.Line.Asked) {
        case Request::Help:
            Say(run.Said, run.Kind.Usage);
            for (const std::string& help : ConverterHelp(run.Kind.Help)) {
                Say(run.Said, help);
            }
            return ConverterExit::Shown;
        case Request::UnknownOption:
            return Usage(run, "unknown option " + Quoted(run.Line.UnknownOption));
        case Request::Version:
        case Request::Convert:
            break;
    }
    // The texts of a run need memory too; where the system refuses it, the run says so as it does
    // when a block is refused.
    try {
        return ConvertAll(run, plan);
    } catch (const std::bad_alloc&) {
        run.Said.About.clear();
        return OutOfMemory(run,
                           run.Line.Names.empty() ? std::string() : DisplayName(run.Line.Names[0]));
    }
}

}  // namespace

std::span<const ByteView> ConvertedModule::FlipWhereTheyLie(std::span<std::uint8_t> writable) {
    return std::visit(
        [writable](auto& image) -> std::span<const ByteView> {
            if constexpr (std::is_same_v<std::decay_t<decltype(image)>, std::monostate>) {
                return {};
            } else {
                ::FlipWhereTheyLie(image.File, writable);
                return image.File.View();
            }
        },
        Image);
}

ConverterExit RunConverter(const ConverterKind& kind, std::span<const std::string_view> arguments,
                           const Console& out, const Console& errors, Launch launch) {
    Messages messages{.Out = out, .Errors = errors, .ComplaintPrefix = kind.ComplaintPrefix};
    return UnlessMemoryRunsOut(messages, OutOfMemoryLine(kind), ConverterExit::OutOfMemory, [&] {
        const CommandLine line = ParseCommandLine(arguments);
        Tally done;
        const Run run{.Kind = kind,
                      .Line = line,
                      .Dropped = launch == Launch::Dropped,
                      .Said = messages,
                      .Done = done};
        return FinalExit(messages, Answer(run), ConverterExit::OutputLost);
    });
}

ConverterExit ConverterOutOfMemory(const ConverterKind& kind, const Console& errors) {
    Messages messages{.Out = errors, .Errors = errors, .ComplaintPrefix = kind.ComplaintPrefix};
    ComplainWithoutMemory(messages, OutOfMemoryLine(kind));
    return ConverterExit::OutOfMemory;
}
