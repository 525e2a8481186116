#include "kvl2mod/run.h"

#include <algorithm>
#include <string>

#include "cli/file_names.h"
#include "cli/messages.h"
#include "cli/options.h"
#include "cli/report_text.h"
#include "kvl2mod/conversion.h"
#include "kvl2mod/report.h"
#include "util/escaped_text.h"
#include "util/file_io.h"
#include "util/path_name.h"
#include "util/target_file.h"

namespace {

constexpr NameRoles KvlToMod = {.SourceExtension = ".KVL", .TargetExtension = ".MOD"};
constexpr std::string_view Program = "kvl2mod: ";

// After the usage line: what the program does, one line per argument and option, the exit codes.
constexpr std::string_view HelpLines[] = {
    "Writes the song of a KVL module as a 31-sample MOD module.",
    "  SOURCE         KVL module to read; \".KVL\" is added to a name without a \".\"",
    "  TARGET         MOD module to write, or the folder to write it into; default: SOURCE",
    "                 with the extension \".MOD\", which never replaces a file",
    "  -h, --help     show this help and exit",
    "  -V, --version  show the version line and exit",
    "  -v, --verbose  after converting, sum up the song and what the MOD module cannot hold",
    "  --sync         make the target durable on its disk before the run ends",
    "  --             end of options: every later argument is a name, even \"-x.kvl\"",
    "Nothing is printed on success without -v; a complaint is one line on standard error.",
    "Exit codes:",
    "  0  converted, or the help or the version shown",
    "  1  wrong number of names, or an unknown option",
    "  2  source not found, not a regular file, or not readable",
    "  3  the source is not a sound KVL module",
    "  4  the song cannot be held by a MOD module",
    "  5  target cannot be written",
    "  6  not enough memory",
    "  7  standard output cannot be written",
};

Kvl2ModExit Fail(Messages& messages, const std::string& complaint, Kvl2ModExit code) {
    Complain(messages, std::string(Program) + complaint);
    return code;
}

Kvl2ModExit Usage(Messages& messages, const std::string& problem) {
    return Fail(messages, problem + " (" + std::string(Kvl2ModUsage) + ")", Kvl2ModExit::Usage);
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

std::size_t SamplesWithBodies(const SongModel& model) {
    return static_cast<std::size_t>(std::count_if(model.Slots.begin(), model.Slots.end(),
                                                  [](const SampleSlot& s) { return s.Length; }));
}

Kvl2ModExit Convert(const FileNames& names, const CommandLine& line, Messages& messages) {
    const bool verbose = line.Verbose;
    const std::string source_name = DisplayName(names.Source);
    const std::string target_name = DisplayName(names.Target);
    OwnedSong song;
    if (!PrepareSong(song.Model)) {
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

    const TargetWrite written = WriteTargetFile(
        names.Target, image.View(), {.Replace = !names.TargetMadeUp, .Sync = line.Sync});
    if (!written.Written()) {
        return Fail(messages, CannotWrite(target_name, written), Kvl2ModExit::CannotWrite);
    }
    if (!verbose) {
        return Kvl2ModExit::Converted;
    }
    const std::string report =
        JoinLines(Kvl2ModReportLines({.Source = source_name,
                                      .Target = target_name,
                                      .Channels = song.Model.ChannelCount,
                                      .Patterns = image.PatternsWritten,
                                      .Samples = SamplesWithBodies(song.Model),
                                      .Bytes = image.Bytes},
                                     conversion.UnfixedHeaderBytes, conversion.Losses));
    if (!SayWhole(messages, report, std::string(Program) + "cannot write the report")) {
        return Kvl2ModExit::OutputLost;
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
            for (const std::string_view help : HelpLines) {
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
    const SourceList sources = SourcesFor(line.Names[0], KvlToMod);
    if (!sources.Wildcard) {
        return Convert(NamesForRun(line.Names[0], target, KvlToMod), line, messages);
    }
    // Each file that a wildcard matches, as if it had been named alone, into one folder: any
    // other target would take every conversion in turn.
    if (sources.Names.empty()) {
        return Fail(messages, "no file matches " + DisplayName(line.Names[0]),
                    Kvl2ModExit::CannotOpen);
    }
    if (!target.empty() && !NamesAFolderByItsForm(target) && !IsFolder(std::string(target))) {
        return Usage(messages, "a SOURCE with a wildcard is written into a folder, and \"" +
                                   DisplayName(target) + "\" is none");
    }
    Kvl2ModExit worst = Kvl2ModExit::Converted;
    for (const std::string& source : sources.Names) {
        worst = std::max(worst, Convert(NamesForRun(source, target, KvlToMod), line, messages));
    }
    return worst;
}

}  // namespace

Kvl2ModExit RunKvl2Mod(std::span<const std::string_view> arguments, const Console& out,
                       const Console& errors) {
    Messages messages{.Out = out, .Errors = errors};
    return FinalExit(messages, Run(ParseCommandLine(arguments), messages), Kvl2ModExit::OutputLost);
}
