#include "veldran/run.h"

#include <algorithm>
#include <string>

#include "cli/file_names.h"
#include "cli/messages.h"
#include "cli/options.h"
#include "cli/report_text.h"
#include "kvl/kvl_writer.h"
#include "mod/mod_reader.h"
#include "mod/source_layout.h"
#include "song/song_model.h"
#include "util/escaped_text.h"
#include "util/file_io.h"
#include "util/path_name.h"
#include "util/target_file.h"
#include "veldran/report.h"

namespace {

constexpr NameRoles ModToKvl = {.SourceExtension = ".MOD", .TargetExtension = ".KVL"};

constexpr std::string_view FileNotFound = "File not found.";
constexpr std::string_view UnknownModuleType = "Unknown module type";
constexpr std::string_view NotEnoughMemory = "Not enough memory.";
constexpr std::string_view TruncatedWarning =
    "Warning: source file is truncated, missing data filled with silence.";

// After the usage line: one line per argument and option, then the exit codes.
constexpr std::string_view HelpLines[] = {
    "  modname        MOD module to read; \".MOD\" is added to a name without a \".\"",
    "  kvlname        KVL module to write, or the folder to write it into; default:",
    "                 modname with the extension \".KVL\"",
    "  -h, --help     show this help and exit",
    "  -V, --version  show the version line and exit",
    "  -v, --verbose  after converting, sum up the song and what it lost in conversion",
    "  --sync         make the target durable on its disk before the run ends",
    "  --             end of options: every later argument is a name, even \"-x.mod\"",
    "Exit codes:",
    "  0  converted, or the help or the version shown",
    "  1  wrong number of names, or an unknown option",
    "  2  source not found, not a regular file, or not readable",
    "  3  unknown module type",
    "  4  the song does not fit in a KVL module",
    "  5  target cannot be written",
    "  6  not enough memory",
    "  7  standard output cannot be written",
};

ExitCode Fail(Messages& messages, std::string_view message, ExitCode code) {
    Complain(messages, message);
    return code;
}

std::string TooManyPatternsMessage(const LoadResult& loaded, std::uint16_t channels) {
    return "Too many patterns: " + std::to_string(loaded.PatternsUsed) + " used, at most " +
           std::to_string(loaded.PatternsFit) + " fit with " + std::to_string(channels) +
           " channels.";
}

std::string CannotReadMessage(const std::string& name, SystemError error) {
    return "Cannot read " + DisplayName(name) + ": " + ErrorText(error);
}

std::size_t SamplesWithBodies(const SongModel& model) {
    std::size_t count = 0;
    for (const SampleSlot& slot : model.Slots) {
        count += slot.Length != 0 ? 1 : 0;
    }
    return count;
}

ExitCode Convert(const FileNames& names, const CommandLine& line, Messages& messages) {
    const bool verbose = line.Verbose;
    OwnedSong song;
    SongModel& model = song.Model;
    if (!PrepareSong(model)) {
        return Fail(messages, NotEnoughMemory, ExitCode::OutOfMemory);
    }

    SourceFile source = OpenSource(names.Source);
    // A file that is there but cannot be opened (no permission, no descriptor left, another
    // program holding it) is not "not found": the user needs the real reason.
    if (source.Status == SourceStatus::CannotOpen && !IsMissing(source.Error)) {
        return Fail(messages, CannotReadMessage(names.Source, source.Error), ExitCode::CannotRead);
    }
    if (source.Status != SourceStatus::Opened) {
        return Fail(messages, FileNotFound, ExitCode::FileNotFound);
    }
    const LayoutDetection detected = DetectLayout(source.File);
    if (detected.Error != 0) {
        return Fail(messages, CannotReadMessage(names.Source, detected.Error),
                    ExitCode::CannotRead);
    }
    if (detected.Layout == SourceLayout::Unrecognised) {
        return Fail(messages, UnknownModuleType, ExitCode::UnknownType);
    }

    const std::uint16_t channels = ChannelsOf(detected.Layout);
    LossTally losses;
    const LoadResult loaded = verbose
                                  ? LoadSourceCountingLosses(model, source.File, channels, losses)
                                  : LoadSource(model, source.File, channels);
    switch (loaded.Status) {
        case LoadStatus::TooManyPatterns:
            return Fail(messages, TooManyPatternsMessage(loaded, channels),
                        ExitCode::NotRepresentable);
        case LoadStatus::OutOfMemory:
            return Fail(messages, NotEnoughMemory, ExitCode::OutOfMemory);
        case LoadStatus::ReadFailed:
            return Fail(messages, CannotReadMessage(names.Source, loaded.Error),
                        ExitCode::CannotRead);
        case LoadStatus::Loaded:
            break;
    }
    if (loaded.Truncated) {
        Say(messages, TruncatedWarning);
    }

    KvlImage image;
    BuildKvlImage(model, image);
    const TargetWrite written = WriteTargetFile(names.Target, image.View(), {.Sync = line.Sync});
    if (!written.Written()) {
        return Fail(messages,
                    "Cannot write " + DisplayName(names.Target) + ": " + WhyNotWritten(written),
                    ExitCode::CannotWrite);
    }
    if (verbose) {
        const std::string source_name = DisplayName(names.Source);
        const std::string target_name = DisplayName(names.Target);
        SayText(messages, JoinLines(ReportLines({.Source = source_name,
                                                 .Target = target_name,
                                                 .Channels = channels,
                                                 .PatternsRead = loaded.PatternsUsed,
                                                 .PatternsStored = image.PatternsStored,
                                                 .Samples = SamplesWithBodies(model),
                                                 .Bytes = image.Bytes},
                                                losses)));
    }
    return ExitCode::Converted;
}

ExitCode Run(const CommandLine& line, Messages& messages) {
    if (line.Asked == Request::Version) {
        Say(messages, Banner);
        return ExitCode::Shown;
    }
    Say(messages, "");
    Say(messages, Banner);
    if (line.Asked == Request::Help) {
        Say(messages, UsageLine);
        for (const std::string_view help : HelpLines) {
            Say(messages, help);
        }
        return ExitCode::Shown;
    }
    if (line.Asked == Request::UnknownOption || line.Names.empty() || line.Names.size() > 2) {
        return Fail(messages, UsageLine, ExitCode::Usage);
    }
    const std::string_view target = line.Names.size() == 2 ? line.Names[1] : std::string_view();
    const SourceList sources = SourcesFor(line.Names[0], ModToKvl);
    if (!sources.Wildcard) {
        return Convert(NamesForRun(line.Names[0], target, ModToKvl), line, messages);
    }
    // Each file that a wildcard matches, as if it had been named alone, into one folder: any
    // other target would take every conversion in turn. Each message follows its file's name.
    if (sources.Names.empty()) {
        return Fail(messages, FileNotFound, ExitCode::FileNotFound);
    }
    if (!target.empty() && !NamesAFolderByItsForm(target) && !IsFolder(std::string(target))) {
        return Fail(messages, UsageLine, ExitCode::Usage);
    }
    ExitCode worst = ExitCode::Converted;
    for (const std::string& source : sources.Names) {
        messages.About = DisplayName(source) + ": ";
        worst = std::max(worst, Convert(NamesForRun(source, target, ModToKvl), line, messages));
    }
    messages.About.clear();
    return worst;
}

}  // namespace

ExitCode RunConverter(std::span<const std::string_view> arguments, const Console& console) {
    // Everything the converter says goes to one console, as it always has.
    Messages messages{.Out = console, .Errors = console};
    const ExitCode code = Run(ParseCommandLine(arguments), messages);
    return static_cast<ExitCode>(
        FinalCode(messages, static_cast<int>(code), static_cast<int>(ExitCode::OutputLost)));
}
