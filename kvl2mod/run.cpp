#include "kvl2mod/run.h"

#include <algorithm>
#include <new>
#include <string>

#include "cli/converter_help.h"
#include "cli/file_names.h"
#include "cli/messages.h"
#include "cli/options.h"
#include "cli/report_text.h"
#include "cli/source_bytes.h"
#include "convert/kvl_to_mod.h"
#include "host/file_io.h"
#include "host/target_file.h"
#include "util/escaped_text.h"
#include "util/path_name.h"

namespace {

constexpr NameRoles KvlToMod = {.SourceExtension = ".KVL", .TargetExtension = ".MOD"};
constexpr std::string_view Program = "kvl2mod: ";

constexpr ConverterHelpWords HelpWords = {
    .About = "Writes the song of a KVL module as a 31-sample MOD module.",
    .Source = "  SOURCE         KVL module to read; \".KVL\" is added to a name without a \".\"",
    .Target =
        "  TARGET         MOD module to write, or the folder to write it into; default: SOURCE",
    .TargetMore = "                 with the extension \".MOD\", which never replaces a file",
    .Verbose = "what the MOD module cannot hold",
    .DashName = "-x.kvl",
    .Note = "Nothing is printed on success without -v; a complaint is one line on standard error.",
    .NotAModule = "the source is not a sound KVL module",
    .DoesNotFit = "the song cannot be held by a MOD module",
};

ConverterExit Usage(Messages& messages, const std::string& problem) {
    return Fail(messages, WithUsage(problem, Kvl2ModUsage), ConverterExit::Usage);
}

std::string CannotWrite(const std::string& name, const TargetWrite& written) {
    // A name kvl2mod made up itself ("song.MOD" for song.KVL) may be the very module the KVL
    // module was made from, the same file where case does not count: only a name the user typed
    // replaces a file.
    if (written.Refusal == TargetRefusal::Exists) {
        return name + " exists; name it as TARGET to replace it";
    }
    return "cannot write " + name + ": " + WhyNotWritten(written);
}

ConverterExit OutOfMemory(Messages& messages, const std::string& name) {
    return Fail(messages, std::string(KvlToModMemory) + " " + name, ConverterExit::OutOfMemory);
}

// The complaint and the exit code of a source that could not be read whole.
ConverterExit Unread(Messages& messages, const SourceBytes& source, const std::string& name) {
    switch (source.Status) {
        case SourceReadStatus::CannotOpen:
            return Fail(messages, "cannot open " + name + ": " + ErrorText(source.Error),
                        ConverterExit::CannotOpen);
        case SourceReadStatus::NotRegular:
            return Fail(messages, "cannot open " + name + ": not a regular file",
                        ConverterExit::CannotOpen);
        case SourceReadStatus::CannotRead:
            return Fail(messages, "cannot read " + name + ": " + ErrorText(source.Error),
                        ConverterExit::CannotRead);
        case SourceReadStatus::Terminal:
            return Fail(messages, "cannot read " + name + ": " + std::string(NotReadFromTerminal),
                        ConverterExit::CannotRead);
        case SourceReadStatus::OutOfMemory:
        case SourceReadStatus::Read:
            break;
    }
    return OutOfMemory(messages, name);
}

// The complaint and the exit code of a conversion that did not come off: the source's name, then
// what the conversion says of it.
ConverterExit Refuse(Messages& messages, const ConversionReport& report, const std::string& name) {
    if (report.Status == ConversionStatus::OutOfMemory) {
        return OutOfMemory(messages, name);
    }
    return Fail(messages, name + " " + report.Message, ExitFor(report.Status));
}

ConverterExit Convert(const FileNames& names, const CommandLine& line, Messages& messages) {
    const bool verbose = line.Verbose;
    const std::string source_name = DisplayName(names.Source);
    const std::string target_name = DisplayName(names.Target);
    OwnedSong song;
    if (!song.Ready()) {
        return OutOfMemory(messages, source_name);
    }
    SourceBytes source = ReadSourceBytes(names.Source, LargestConvertibleKvlFile);
    if (source.Status != SourceReadStatus::Read) {
        return Unread(messages, source, source_name);
    }
    ModImage image;
    const ConversionReport report =
        ConvertKvlToMod(song.Model, source.View(), source.FileSize, verbose, image);
    if (!report.Converted()) {
        return Refuse(messages, report, source_name);
    }
    // The source is the run's own copy: its bodies turn signed where they lie.
    FlipWhereTheyLie(image.File, source.Writable());
    const TargetWrite written = WriteTargetFile(
        names.Target, image.File.View(), {.Replace = !names.TargetMadeUp, .Sync = line.Sync});
    if (!written.Written()) {
        return Fail(messages, CannotWrite(target_name, written), ConverterExit::CannotWrite);
    }
    if (verbose) {
        SayWhole(messages, ReportText(source_name, target_name, report), "cannot write the report");
    }
    return ConverterExit::Converted;
}

ConverterExit Run(const CommandLine& line, Messages& messages) {
    switch (line.Asked) {
        case Request::Version:
            Say(messages, Kvl2ModVersion);
            return ConverterExit::Shown;
        case Request::Help:
            Say(messages, Kvl2ModUsage);
            for (const std::string& help : ConverterHelp(HelpWords)) {
                Say(messages, help);
            }
            return ConverterExit::Shown;
        case Request::UnknownOption:
            return Usage(messages, "unknown option \"" + DisplayName(line.UnknownOption) + "\"");
        case Request::Convert:
            break;
    }
    if (line.Names.empty()) {
        return Usage(messages, "no SOURCE given");
    }
    if (line.Names.size() > 2) {
        return Usage(messages, "one SOURCE and one TARGET at most, and \"" +
                                   DisplayName(line.Names[2]) + "\" is a third name");
    }
    const std::string_view target = line.Names.size() == 2 ? line.Names[1] : std::string_view();
    // The texts of a run need memory too; where the system refuses it, the run says so as it does
    // when a block is refused.
    try {
        const RunNames run = NamesOfRun(line.Names[0], target, KvlToMod);
        switch (run.Sources) {
            case RunSources::NoMatch:
                return Fail(messages, "no file matches " + DisplayName(line.Names[0]),
                            ConverterExit::CannotOpen);
            case RunSources::TargetNotAFolder:
                return Usage(messages, "a SOURCE with a wildcard is written into a folder, and \"" +
                                           DisplayName(target) + "\" is none");
            case RunSources::One:
            case RunSources::EachMatch:
                break;
        }
        ConverterExit worst = ConverterExit::Converted;
        for (const FileNames& names : run.Names) {
            worst = std::max(worst, Convert(names, line, messages));
        }
        return worst;
    } catch (const std::bad_alloc&) {
        return OutOfMemory(messages, DisplayName(line.Names[0]));
    }
}

}  // namespace

ConverterExit RunKvl2Mod(std::span<const std::string_view> arguments, const Console& out,
                         const Console& errors) {
    Messages messages{.Out = out, .Errors = errors, .ComplaintPrefix = Program};
    return UnlessMemoryRunsOut(messages, OutOfMemoryWords, ConverterExit::OutOfMemory, [&] {
        return FinalExit(messages, Run(ParseCommandLine(arguments), messages),
                         ConverterExit::OutputLost);
    });
}

ConverterExit Kvl2ModOutOfMemory(const Console& errors) {
    Messages messages{.Out = errors, .Errors = errors, .ComplaintPrefix = Program};
    ComplainWithoutMemory(messages, OutOfMemoryWords);
    return ConverterExit::OutOfMemory;
}
