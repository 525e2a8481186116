#include "kvl2mod/run.h"

#include <new>
#include <string>

#include "cli/converter_help.h"
#include "cli/file_names.h"
#include "cli/messages.h"
#include "cli/options.h"
#include "cli/report_text.h"
#include "cli/source_bytes.h"
#include "convert/kvl_to_mod.h"
#include "util/escaped_text.h"
#include "util/target_file.h"

namespace {

constexpr NameRoles KvlToMod = {.SourceExtension = ".KVL", .TargetExtension = ".MOD"};
constexpr std::string_view Program = "kvl2mod: ";

constexpr ConverterHelpWords HelpWords = {
    .About = "Writes the song of a KVL module as a 31-sample MOD module.",
    .Source = "  SOURCE         KVL module to read; \".KVL\" is added to a name without a \".\"",
    .Target = "  TARGET         MOD module to write; default: SOURCE with the extension \".MOD\"",
    .Verbose = "what the MOD module cannot hold",
    .DashName = "-x.kvl",
    .Note = "Nothing is printed on success without -v; a complaint is one line on standard error.",
    .NotAModule = "the source is not a sound KVL module",
    .DoesNotFit = "the song cannot be held by a MOD module",
};

Kvl2ModExit Usage(Messages& messages, const std::string& problem) {
    return Fail(messages, WithUsage(problem, Kvl2ModUsage), Kvl2ModExit::Usage);
}

// The complaint and the exit code of a source that could not be read whole.
Kvl2ModExit Unread(Messages& messages, const SourceBytes& source, const std::string& name) {
    switch (source.Status) {
        case SourceReadStatus::CannotOpen:
            return Fail(messages, "cannot open " + name + ": " + ErrorText(source.Error),
                        Kvl2ModExit::CannotOpen);
        case SourceReadStatus::NotRegular:
            return Fail(messages, "cannot open " + name + ": not a regular file",
                        Kvl2ModExit::CannotOpen);
        case SourceReadStatus::CannotRead:
            return Fail(messages, "cannot read " + name + ": " + ErrorText(source.Error),
                        Kvl2ModExit::CannotRead);
        case SourceReadStatus::OutOfMemory:
        case SourceReadStatus::Read:
            break;
    }
    return Fail(messages, "not enough memory to convert " + name, Kvl2ModExit::OutOfMemory);
}

// The complaint and the exit code of a conversion that did not come off: the source's name, then
// what the conversion says of it.
Kvl2ModExit Refuse(Messages& messages, const ConversionReport& report, const std::string& name) {
    switch (report.Status) {
        case ConversionStatus::NotAModule:
            return Fail(messages, name + " " + report.Message, Kvl2ModExit::NotSound);
        case ConversionStatus::DoesNotFit:
            return Fail(messages, name + " " + report.Message, Kvl2ModExit::NotHeld);
        case ConversionStatus::OutOfMemory:
        case ConversionStatus::Converted:
            break;
    }
    return Fail(messages, report.Message + " " + name, Kvl2ModExit::OutOfMemory);
}

Kvl2ModExit Convert(const FileNames& names, bool verbose, Messages& messages) {
    const std::string source_name = DisplayName(names.Source);
    const std::string target_name = DisplayName(names.Target);
    OwnedSong song;
    if (!song.Ready()) {
        return Fail(messages, "not enough memory to convert " + source_name,
                    Kvl2ModExit::OutOfMemory);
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
    const SystemError error = WriteTargetFile(names.Target, image.File.View());
    if (error != 0) {
        return Fail(messages, "cannot write " + target_name + ": " + ErrorText(error),
                    Kvl2ModExit::CannotWrite);
    }
    if (verbose) {
        SayWhole(messages, ReportText(source_name, target_name, report), "cannot write the report");
    }
    return Kvl2ModExit::Converted;
}

Kvl2ModExit Run(const CommandLine& line, Messages& messages) {
    switch (line.Asked) {
        case Request::Version:
            Say(messages, Kvl2ModVersion);
            return Kvl2ModExit::Shown;
        case Request::Help:
            Say(messages, Kvl2ModUsage);
            for (const std::string& help : ConverterHelp(HelpWords)) {
                Say(messages, help);
            }
            return Kvl2ModExit::Shown;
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
        return Convert(NamesForRun(line.Names[0], target, KvlToMod), line.Verbose, messages);
    } catch (const std::bad_alloc&) {
        return Fail(messages, "not enough memory to convert " + DisplayName(line.Names[0]),
                    Kvl2ModExit::OutOfMemory);
    }
}

}  // namespace

Kvl2ModExit RunKvl2Mod(std::span<const std::string_view> arguments, const Console& out,
                       const Console& errors) {
    Messages messages{.Out = out, .Errors = errors, .ComplaintPrefix = Program};
    return FinalExit(messages, Run(ParseCommandLine(arguments), messages), Kvl2ModExit::OutputLost);
}
