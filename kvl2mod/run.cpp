#include "kvl2mod/run.h"

#include <string>

#include "cli/exit_help.h"
#include "cli/file_names.h"
#include "cli/messages.h"
#include "cli/options.h"
#include "cli/report_text.h"
#include "kvl2mod/conversion.h"
#include "kvl2mod/report.h"
#include "util/escaped_text.h"
#include "util/file_io.h"
#include "util/target_file.h"

namespace {

constexpr NameRoles KvlToMod = {.SourceExtension = ".KVL", .TargetExtension = ".MOD"};
constexpr std::string_view Program = "kvl2mod: ";

// After the usage line: what the program does, one line per argument and option; then the exit
// codes.
constexpr std::string_view HelpLines[] = {
    "Writes the song of a KVL module as a 31-sample MOD module.",
    "  SOURCE         KVL module to read; \".KVL\" is added to a name without a \".\"",
    "  TARGET         MOD module to write; default: SOURCE with the extension \".MOD\"",
    "  -h, --help     show this help and exit",
    "  -V, --version  show the version line and exit",
    "  -v, --verbose  after converting, sum up the song and what the MOD module cannot hold",
    "  --             end of options: every later argument is a name, even \"-x.kvl\"",
    "Nothing is printed on success without -v; a complaint is one line on standard error.",
};

Kvl2ModExit Usage(Messages& messages, const std::string& problem) {
    return Fail(messages, WithUsage(problem, Kvl2ModUsage), Kvl2ModExit::Usage);
}

std::string CannotOpen(const std::string& name, const SourceFile& source) {
    return "cannot open " + name + ": " +
           (source.Status == SourceStatus::NotRegular ? std::string("not a regular file")
                                                      : ErrorText(source.Error));
}

// The complaint and the exit code of a conversion that did not come off.
Kvl2ModExit Refuse(Messages& messages, const KvlConversion& conversion, const std::string& name) {
    switch (conversion.Outcome) {
        case ConversionOutcome::CannotRead:
            return Fail(messages, "cannot read " + name + ": " + ErrorText(conversion.Error),
                        Kvl2ModExit::CannotRead);
        case ConversionOutcome::NotSound:
            return Fail(messages, name + " is not a sound KVL module: " + conversion.Reason,
                        Kvl2ModExit::NotSound);
        case ConversionOutcome::NotHeld:
            return Fail(messages, name + " cannot be held by a MOD module: " + conversion.Reason,
                        Kvl2ModExit::NotHeld);
        case ConversionOutcome::OutOfMemory:
        case ConversionOutcome::Converted:
            break;
    }
    return Fail(messages, "not enough memory to convert " + name, Kvl2ModExit::OutOfMemory);
}

Kvl2ModExit Convert(const FileNames& names, bool verbose, Messages& messages) {
    const std::string source_name = DisplayName(names.Source);
    const std::string target_name = DisplayName(names.Target);
    OwnedSong song;
    if (!song.Ready()) {
        return Fail(messages, "not enough memory to convert " + source_name,
                    Kvl2ModExit::OutOfMemory);
    }
    SourceFile source = OpenSource(names.Source);
    if (source.Status != SourceStatus::Opened) {
        return Fail(messages, CannotOpen(source_name, source), Kvl2ModExit::CannotOpen);
    }
    ModImage image;
    const KvlConversion conversion = ConvertKvl(song.Model, source, verbose, image);
    // Closed before the target is written, which may take the source's place.
    static_cast<void>(source.File.Close());
    if (conversion.Outcome != ConversionOutcome::Converted) {
        return Refuse(messages, conversion, source_name);
    }

    const SystemError error = WriteTargetFile(names.Target, image.File.View());
    if (error != 0) {
        return Fail(messages, "cannot write " + target_name + ": " + ErrorText(error),
                    Kvl2ModExit::CannotWrite);
    }
    if (!verbose) {
        return Kvl2ModExit::Converted;
    }
    const std::string report = JoinLines(
        Kvl2ModReportLines({.Source = source_name,
                            .Target = target_name,
                            .Channels = song.Model.ChannelCount,
                            .Patterns = Plural(image.PatternsWritten, "pattern", "patterns"),
                            .Samples = SamplesWithBodies(song.Model),
                            .Bytes = image.File.Bytes},
                           conversion.UnfixedHeaderBytes, conversion.Losses));
    SayWhole(messages, report, "cannot write the report");
    return Kvl2ModExit::Converted;
}

Kvl2ModExit Run(const CommandLine& line, Messages& messages) {
    switch (line.Asked) {
        case Request::Version:
            Say(messages, Kvl2ModVersion);
            return Kvl2ModExit::Shown;
        case Request::Help:
            Say(messages, Kvl2ModUsage);
            for (const std::string_view help : HelpLines) {
                Say(messages, help);
            }
            for (const std::string& help :
                 ExitCodeHelp("the source is not a sound KVL module",
                              "the song cannot be held by a MOD module")) {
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
    return Convert(NamesForRun(line.Names[0], target, KvlToMod), line.Verbose, messages);
}

}  // namespace

Kvl2ModExit RunKvl2Mod(std::span<const std::string_view> arguments, const Console& out,
                       const Console& errors) {
    Messages messages{.Out = out, .Errors = errors, .ComplaintPrefix = Program};
    return FinalExit(messages, Run(ParseCommandLine(arguments), messages), Kvl2ModExit::OutputLost);
}
