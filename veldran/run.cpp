#include "veldran/run.h"

#include <string>

#include "cli/exit_help.h"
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
    "  kvlname        KVL module to write; default: modname with the extension \".KVL\"",
    "  -h, --help     show this help and exit",
    "  -V, --version  show the version line and exit",
    "  -v, --verbose  after converting, sum up the song and what it lost in conversion",
    "  --             end of options: every later argument is a name, even \"-x.mod\"",
};

std::string TooManyPatternsMessage(const LoadResult& loaded, std::uint16_t channels) {
    return "Too many patterns: " + std::to_string(loaded.PatternsUsed) + " used, at most " +
           std::to_string(loaded.PatternsFit) + " fit with " + std::to_string(channels) +
           " channels.";
}

std::string CannotReadMessage(const std::string& name, SystemError error) {
    return "Cannot read " + DisplayName(name) + ": " + ErrorText(error);
}

VeldranExit Convert(const FileNames& names, bool verbose, Messages& messages) {
    OwnedSong song;
    SongModel& model = song.Model;
    if (!song.Ready()) {
        return Fail(messages, NotEnoughMemory, VeldranExit::OutOfMemory);
    }

    SourceFile source = OpenSource(names.Source);
    if (source.Status != SourceStatus::Opened) {
        return Fail(messages, FileNotFound, VeldranExit::FileNotFound);
    }
    const LayoutDetection detected = DetectLayout(source.File);
    if (detected.Error != 0) {
        return Fail(messages, CannotReadMessage(names.Source, detected.Error),
                    VeldranExit::CannotRead);
    }
    if (detected.Layout == SourceLayout::Unrecognised) {
        return Fail(messages, UnknownModuleType, VeldranExit::UnknownType);
    }

    const std::uint16_t channels = ChannelsOf(detected.Layout);
    ModToKvlLosses losses;
    const LoadResult loaded = verbose
                                  ? LoadSourceCountingLosses(model, source.File, channels, losses)
                                  : LoadSource(model, source.File, channels);
    switch (loaded.Status) {
        case LoadStatus::TooManyPatterns:
            return Fail(messages, TooManyPatternsMessage(loaded, channels),
                        VeldranExit::NotRepresentable);
        case LoadStatus::OutOfMemory:
            return Fail(messages, NotEnoughMemory, VeldranExit::OutOfMemory);
        case LoadStatus::ReadFailed:
            return Fail(messages, CannotReadMessage(names.Source, loaded.Error),
                        VeldranExit::CannotRead);
        case LoadStatus::Loaded:
            break;
    }
    if (loaded.Truncated) {
        Say(messages, TruncatedWarning);
    }

    KvlImage image;
    BuildKvlImage(model, image);
    const SystemError error = WriteTargetFile(names.Target, image.File.View());
    if (error != 0) {
        return Fail(messages, "Cannot write " + DisplayName(names.Target) + ": " + ErrorText(error),
                    VeldranExit::CannotWrite);
    }
    if (verbose) {
        const std::string source_name = DisplayName(names.Source);
        const std::string target_name = DisplayName(names.Target);
        SayText(messages, JoinLines(ReportLines({.Source = source_name,
                                                 .Target = target_name,
                                                 .Channels = channels,
                                                 .Patterns = PatternsStored(loaded.PatternsUsed,
                                                                            image.PatternsStored),
                                                 .Samples = SamplesWithBodies(model),
                                                 .Bytes = image.File.Bytes},
                                                losses)));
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
        for (const std::string_view help : HelpLines) {
            Say(messages, help);
        }
        for (const std::string& help :
             ExitCodeHelp("unknown module type", "the song does not fit in a KVL module")) {
            Say(messages, help);
        }
        return VeldranExit::Shown;
    }
    if (line.Asked == Request::UnknownOption || line.Names.empty() || line.Names.size() > 2) {
        return Fail(messages, VeldranUsage, VeldranExit::Usage);
    }
    const std::string_view target = line.Names.size() == 2 ? line.Names[1] : std::string_view();
    return Convert(NamesForRun(line.Names[0], target, ModToKvl), line.Verbose, messages);
}

}  // namespace

VeldranExit RunVeldran(std::span<const std::string_view> arguments, const Console& console) {
    // The converter's messages follow its banner on one console, standard output, where the
    // users of its command line have always read them and their scripts look for them.
    Messages messages{.Out = console, .Errors = console, .ComplaintPrefix = {}};
    return FinalExit(messages, Run(ParseCommandLine(arguments), messages), VeldranExit::OutputLost);
}
