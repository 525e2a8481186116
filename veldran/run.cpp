#include "veldran/run.h"

#include <new>
#include <string>

#include "cli/converter_help.h"
#include "cli/file_names.h"
#include "cli/messages.h"
#include "cli/options.h"
#include "cli/report_text.h"
#include "cli/source_bytes.h"
#include "convert/mod_to_kvl.h"
#include "util/escaped_text.h"
#include "util/target_file.h"

namespace {

constexpr NameRoles ModToKvl = {.SourceExtension = ".MOD", .TargetExtension = ".KVL"};

constexpr std::string_view FileNotFound = "File not found.";

constexpr ConverterHelpWords HelpWords = {
    .About = {},
    .Source = "  modname        MOD module to read; \".MOD\" is added to a name without a \".\"",
    .Target = "  kvlname        KVL module to write; default: modname with the extension \".KVL\"",
    .Verbose = "what it lost in conversion",
    .DashName = "-x.mod",
    .Note = {},
    .NotAModule = "unknown module type",
    .DoesNotFit = "the song does not fit in a KVL module",
};

std::string CannotReadMessage(const std::string& name, SystemError error) {
    return "Cannot read " + DisplayName(name) + ": " + ErrorText(error);
}

VeldranExit ExitFor(ConversionStatus status) {
    switch (status) {
        case ConversionStatus::NotAModule:
            return VeldranExit::UnknownType;
        case ConversionStatus::DoesNotFit:
            return VeldranExit::NotRepresentable;
        case ConversionStatus::OutOfMemory:
            return VeldranExit::OutOfMemory;
        case ConversionStatus::Converted:
            break;
    }
    return VeldranExit::Converted;
}

VeldranExit Convert(const FileNames& names, bool verbose, Messages& messages) {
    OwnedSong song;
    if (!song.Ready()) {
        return Fail(messages, NotEnoughMemory, VeldranExit::OutOfMemory);
    }

    SourceBytes source = ReadSourceBytes(names.Source, LargestModFile);
    switch (source.Status) {
        case SourceReadStatus::Read:
            break;
        case SourceReadStatus::CannotOpen:
        case SourceReadStatus::NotRegular:
            return Fail(messages, FileNotFound, VeldranExit::FileNotFound);
        case SourceReadStatus::CannotRead:
            return Fail(messages, CannotReadMessage(names.Source, source.Error),
                        VeldranExit::CannotRead);
        case SourceReadStatus::OutOfMemory:
            return Fail(messages, NotEnoughMemory, VeldranExit::OutOfMemory);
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
    const SystemError error = WriteTargetFile(names.Target, image.File.View());
    if (error != 0) {
        return Fail(messages, "Cannot write " + DisplayName(names.Target) + ": " + ErrorText(error),
                    VeldranExit::CannotWrite);
    }
    if (verbose) {
        SayText(messages, ReportText(DisplayName(names.Source), DisplayName(names.Target), report));
    }
    return VeldranExit::Converted;
}

VeldranExit Run(const CommandLine& line, Messages& messages) {
    if (line.Asked == Request::Version) {
        Say(messages, VeldranBanner);
        return VeldranExit::Shown;
    }
    Say(messages, "");
    Say(messages, VeldranBanner);
    if (line.Asked == Request::Help) {
        Say(messages, VeldranUsage);
        for (const std::string& help : ConverterHelp(HelpWords)) {
            Say(messages, help);
        }
        return VeldranExit::Shown;
    }
    if (line.Asked == Request::UnknownOption || line.Names.empty() || line.Names.size() > 2) {
        return Fail(messages, VeldranUsage, VeldranExit::Usage);
    }
    const std::string_view target = line.Names.size() == 2 ? line.Names[1] : std::string_view();
    // The texts of a run need memory too; where the system refuses it, the run says so as it does
    // when a block is refused.
    try {
        return Convert(NamesForRun(line.Names[0], target, ModToKvl), line.Verbose, messages);
    } catch (const std::bad_alloc&) {
        return Fail(messages, NotEnoughMemory, VeldranExit::OutOfMemory);
    }
}

}  // namespace

VeldranExit RunVeldran(std::span<const std::string_view> arguments, const Console& console) {
    // The converter's messages follow its banner on one console, standard output, where the
    // users of its command line have always read them and their scripts look for them.
    Messages messages{.Out = console, .Errors = console, .ComplaintPrefix = {}};
    return FinalExit(messages, Run(ParseCommandLine(arguments), messages), VeldranExit::OutputLost);
}
