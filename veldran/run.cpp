#include "veldran/run.h"

#include <algorithm>
#include <new>
#include <string>

#include "cli/converter_help.h"
#include "cli/file_names.h"
#include "cli/messages.h"
#include "cli/options.h"
#include "cli/report_text.h"
#include "cli/source_bytes.h"
#include "convert/mod_to_kvl.h"
#include "host/file_io.h"
#include "host/target_file.h"
#include "util/escaped_text.h"
#include "util/path_name.h"

namespace {

constexpr NameRoles ModToKvl = {.SourceExtension = ".MOD", .TargetExtension = ".KVL"};

constexpr std::string_view FileNotFound = "File not found.";

constexpr ConverterHelpWords HelpWords = {
    .About = {},
    .Source = "  modname        MOD module to read; \".MOD\" is added to a name without a \".\"",
    .Target = "  kvlname        KVL module to write, or the folder to write it into; default:",
    .TargetMore = "                 modname with the extension \".KVL\"",
    .Verbose = "what it lost in conversion",
    .DashName = "-x.mod",
    .Note = {},
    .NotAModule = "unknown module type",
    .DoesNotFit = "the song does not fit in a KVL module",
};

std::string CannotReadMessage(const std::string& name, SystemError error) {
    return "Cannot read " + DisplayName(name) + ": " + ErrorText(error);
}

ConverterExit Convert(const FileNames& names, const CommandLine& line, Messages& messages) {
    const bool verbose = line.Verbose;
    OwnedSong song;
    if (!song.Ready()) {
        return Fail(messages, NotEnoughMemory, ConverterExit::OutOfMemory);
    }

    SourceBytes source = ReadSourceBytes(names.Source, LargestModFile);
    switch (source.Status) {
        case SourceReadStatus::Read:
            break;
        case SourceReadStatus::CannotOpen:
            // A file that is there but cannot be opened (no permission, no descriptor left,
            // another program holding it) is not "not found": the user needs the real reason.
            if (!IsMissing(source.Error)) {
                return Fail(messages, CannotReadMessage(names.Source, source.Error),
                            ConverterExit::CannotRead);
            }
            return Fail(messages, FileNotFound, ConverterExit::CannotOpen);
        case SourceReadStatus::NotRegular:
            return Fail(messages, FileNotFound, ConverterExit::CannotOpen);
        case SourceReadStatus::Terminal:
            return Fail(messages,
                        "Cannot read " + DisplayName(names.Source) + ": " +
                            std::string(NotReadFromTerminal),
                        ConverterExit::CannotRead);
        case SourceReadStatus::CannotRead:
            return Fail(messages, CannotReadMessage(names.Source, source.Error),
                        ConverterExit::CannotRead);
        case SourceReadStatus::OutOfMemory:
            return Fail(messages, NotEnoughMemory, ConverterExit::OutOfMemory);
    }

    KvlImage image;
    const ConversionReport report = ConvertModToKvl(song.Model, source.View(), verbose, image);
    if (!report.Converted()) {
        return Fail(messages, report.Message, ExitFor(report.Status));
    }
    if (!report.Warning.empty()) {
        Say(messages, report.Warning);
    }
    // The source is the run's own copy: its bodies turn unsigned where they lie.
    FlipWhereTheyLie(image.File, source.Writable());
    const TargetWrite written =
        WriteTargetFile(names.Target, image.File.View(), {.Sync = line.Sync});
    if (!written.Written()) {
        return Fail(messages,
                    "Cannot write " + DisplayName(names.Target) + ": " + WhyNotWritten(written),
                    ConverterExit::CannotWrite);
    }
    if (verbose) {
        SayText(messages, ReportText(DisplayName(names.Source), DisplayName(names.Target), report));
    }
    return ConverterExit::Converted;
}

ConverterExit Run(const CommandLine& line, Messages& messages) {
    if (line.Asked == Request::Version) {
        Say(messages, VeldranBanner);
        return ConverterExit::Shown;
    }
    Say(messages, "");
    Say(messages, VeldranBanner);
    if (line.Asked == Request::Help) {
        Say(messages, VeldranUsage);
        for (const std::string& help : ConverterHelp(HelpWords)) {
            Say(messages, help);
        }
        return ConverterExit::Shown;
    }
    if (line.Asked == Request::UnknownOption || line.Names.empty() || line.Names.size() > 2) {
        return Fail(messages, VeldranUsage, ConverterExit::Usage);
    }
    const std::string_view target = line.Names.size() == 2 ? line.Names[1] : std::string_view();
    // The texts of a run need memory too; where the system refuses it, the run says so as it does
    // when a block is refused.
    try {
        const RunNames run = NamesOfRun(line.Names[0], target, ModToKvl);
        switch (run.Sources) {
            case RunSources::NoMatch:
                return Fail(messages, FileNotFound, ConverterExit::CannotOpen);
            case RunSources::TargetNotAFolder:
                return Fail(messages, VeldranUsage, ConverterExit::Usage);
            case RunSources::One:
            case RunSources::EachMatch:
                break;
        }
        ConverterExit worst = ConverterExit::Converted;
        for (const FileNames& names : run.Names) {
            // Each message of a wildcard's file follows the file's name.
            if (run.Sources == RunSources::EachMatch) {
                messages.About = DisplayName(names.Source) + ": ";
            }
            worst = std::max(worst, Convert(names, line, messages));
        }
        messages.About.clear();
        return worst;
    } catch (const std::bad_alloc&) {
        messages.About.clear();
        return Fail(messages, NotEnoughMemory, ConverterExit::OutOfMemory);
    }
}

}  // namespace

ConverterExit RunVeldran(std::span<const std::string_view> arguments, const Console& console) {
    // The converter's messages follow its banner on one console, standard output, where the
    // users of its command line have always read them and their scripts look for them.
    Messages messages{.Out = console, .Errors = console, .ComplaintPrefix = {}};
    return UnlessMemoryRunsOut(messages, NotEnoughMemory, ConverterExit::OutOfMemory, [&] {
        return FinalExit(messages, Run(ParseCommandLine(arguments), messages),
                         ConverterExit::OutputLost);
    });
}

ConverterExit VeldranOutOfMemory(const Console& console) {
    Messages messages{.Out = console, .Errors = console, .ComplaintPrefix = {}};
    ComplainWithoutMemory(messages, NotEnoughMemory);
    return ConverterExit::OutOfMemory;
}
