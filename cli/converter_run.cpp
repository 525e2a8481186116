// SPDX-License-Identifier: MIT
#include "cli/converter_run.h"

#include <algorithm>
#include <new>
#include <string>
#include <type_traits>

#include "cli/messages.h"
#include "cli/options.h"
#include "cli/report_text.h"
#include "convert/mod_to_kvl.h"
#include "host/file_io.h"
#include "host/target_file.h"
#include "util/escaped_text.h"

namespace {

constexpr std::string_view FileNotFound = "File not found.";

// A run: the converter, its command line and what it says.
struct Run {
    const ConverterKind& Kind;
    const CommandLine& Line;
    Messages& Said;

    bool Classic() const { return Kind.Style == MessageStyle::Classic; }
};

// A wrong command line: in the Classic style the usage line alone, in the Tool style what is
// wrong with the usage in the same line.
ConverterExit Usage(const Run& run, const std::string& problem) {
    if (run.Classic()) {
        return Fail(run.Said, run.Kind.Usage, ConverterExit::Usage);
    }
    return Fail(run.Said, WithUsage(problem, run.Kind.Usage), ConverterExit::Usage);
}

ConverterExit OutOfMemory(const Run& run, const std::string& name) {
    if (run.Classic()) {
        return Fail(run.Said, run.Kind.OutOfMemory, ConverterExit::OutOfMemory);
    }
    return Fail(run.Said, std::string(run.Kind.OutOfMemory) + " " + name,
                ConverterExit::OutOfMemory);
}

// The complaint and the exit code of a source that could not be read whole.
ConverterExit Unread(const Run& run, const SourceBytes& source, const std::string& name) {
    const bool classic = run.Classic();
    const std::string reason = ErrorText(source.Error);
    switch (source.Status) {
        case SourceReadStatus::CannotOpen:
            if (!classic) {
                return Fail(run.Said, "cannot open " + name + ": " + reason,
                            ConverterExit::CannotOpen);
            }
            // A file that is there but cannot be opened (no permission, no descriptor left,
            // another program holding it) is not "not found": the user needs the real reason.
            if (!IsMissing(source.Error)) {
                return Fail(run.Said, "Cannot read " + name + ": " + reason,
                            ConverterExit::CannotRead);
            }
            return Fail(run.Said, FileNotFound, ConverterExit::CannotOpen);
        case SourceReadStatus::NotRegular:
            return Fail(run.Said,
                        classic ? std::string(FileNotFound)
                                : "cannot open " + name + ": not a regular file",
                        ConverterExit::CannotOpen);
        case SourceReadStatus::CannotRead:
            return Fail(run.Said,
                        (classic ? "Cannot read " : "cannot read ") + name + ": " + reason,
                        ConverterExit::CannotRead);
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

// One conversion: read, convert, flip, write, report.
ConverterExit Convert(const Run& run, const FileNames& names) {
    const bool verbose = run.Line.Verbose;
    const std::string source_name = DisplayName(names.Source);
    const std::string target_name = DisplayName(names.Target);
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
    // The source is the run's own copy: its bodies take the target's sign where they lie.
    const std::span<const ByteView> pieces = converted.FlipWhereTheyLie(source.Writable());
    const bool replace = run.Kind.MadeUpTargetReplaces || !names.TargetMadeUp;
    const TargetWrite written =
        WriteTargetFile(names.Target, pieces, {.Replace = replace, .Sync = run.Line.Sync});
    if (!written.Written()) {
        return Unwritten(run, written, target_name);
    }
    if (verbose) {
        SayWhole(run.Said, ReportText(source_name, target_name, report), "cannot write the report");
    }
    return ConverterExit::Converted;
}

// The conversions the names stand for, each in turn; the highest exit code is the run's.
ConverterExit ConvertAll(const Run& run) {
    const std::vector<std::string_view>& names = run.Line.Names;
    if (names.empty()) {
        return Usage(run, "no SOURCE given");
    }
    if (names.size() > 2) {
        return Usage(run, "one SOURCE and one TARGET at most, and \"" + DisplayName(names[2]) +
                              "\" is a third name");
    }
    const std::string_view target = names.size() == 2 ? names[1] : std::string_view();
    const RunNames conversions = NamesOfRun(names[0], target, run.Kind.Roles);
    switch (conversions.Sources) {
        case RunSources::NoMatch:
            return Fail(run.Said,
                        run.Classic() ? std::string(FileNotFound)
                                      : "no file matches " + DisplayName(names[0]),
                        ConverterExit::CannotOpen);
        case RunSources::TargetNotAFolder:
            return Usage(run, "a SOURCE with a wildcard is written into a folder, and \"" +
                                  DisplayName(target) + "\" is none");
        case RunSources::One:
        case RunSources::EachMatch:
            break;
    }
    ConverterExit worst = ConverterExit::Converted;
    for (const FileNames& each : conversions.Names) {
        // In the Classic style each message of a wildcard's file follows the file's name; the
        // Tool style names the file in every complaint already.
        if (conversions.Sources == RunSources::EachMatch && run.Classic()) {
            run.Said.About = DisplayName(each.Source) + ": ";
        }
        worst = std::max(worst, Convert(run, each));
    }
    run.Said.About.clear();
    return worst;
}

ConverterExit Answer(const Run& run) {
    if (run.Line.Asked == Request::Version) {
        Say(run.Said, run.Kind.Version);
        return ConverterExit::Shown;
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
            return Usage(run, "unknown option \"" + DisplayName(run.Line.UnknownOption) + "\"");
        case Request::Version:
        case Request::Convert:
            break;
    }
    // The texts of a run need memory too; where the system refuses it, the run says so as it does
    // when a block is refused.
    try {
        return ConvertAll(run);
    } catch (const std::bad_alloc&) {
        run.Said.About.clear();
        return OutOfMemory(run, DisplayName(run.Line.Names[0]));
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
                           const Console& out, const Console& errors) {
    Messages messages{.Out = out, .Errors = errors, .ComplaintPrefix = kind.ComplaintPrefix};
    const CommandLine line = ParseCommandLine(arguments);
    const Run run{.Kind = kind, .Line = line, .Said = messages};
    return FinalExit(messages, Answer(run), ConverterExit::OutputLost);
}
