/*
 * Takes a command line through to an exit code. RunConverter answers version, help and usage
 * errors before a file is touched, then hands the derived names to Convert, which allocates and
 * empties the song, opens and recognises the source, loads it, writes the target and, if asked,
 * reports. A step that fails prints one line and returns its own code, and the steps after it do
 * not run. RunSong gives the song's memory back on whichever path Convert leaves by.
 */
#include "converter/run.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "converter/file_names.h"
#include "converter/loss_report.h"
#include "converter/options.h"
#include "converter/song_model.h"
#include "converter/source_layout.h"
#include "converter/source_reader.h"
#include "converter/target_writer.h"
#include "util/block_memory.h"
#include "util/file_io.h"

namespace {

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
    "Exit codes:",
    "  0  converted, or the help or the version shown",
    "  1  wrong number of names, or an unknown option",
    "  2  source not found, or not a regular file",
    "  3  unknown module type",
    "  4  the song does not fit in a KVL module",
    "  5  target cannot be written",
    "  6  not enough memory",
};

// The run's song. Its blocks are given back when the run ends, so that one process can run
// many conversions.
struct RunSong {
    // Holds owning handles, so copying is deleted: two copies would free the same blocks twice.
    SongModel Model;

    RunSong() = default;
    RunSong(const RunSong&) = delete;
    RunSong& operator=(const RunSong&) = delete;
    // Also runs after a failed allocation of the pattern store, when FreeBlock is handed a null
    // handle.
    ~RunSong() {
        ReleaseBodies(Model);
        FreeBlock(Model.Patterns);
    }
};

// Only a regular file counts as a source. O_NONBLOCK keeps the open of a FIFO from waiting for
// a writer; it changes nothing for a regular file.
OpenFile OpenSource(const std::string& name) {
    OpenFile file(::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat status {};
    // The check is made on the open descriptor, not on the name, so it describes the very file
    // that is read later. A missing file, a directory and a device all end as a closed OpenFile,
    // which the caller reports as not found.
    if (!file.IsOpen() || ::fstat(file.Fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        return OpenFile{};
    }
    return file;
}

// Returns the code it was given, so a caller can print and leave in one statement.
ExitCode Fail(const Console& console, std::string_view message, ExitCode code) {
    PrintLine(console, message);
    return code;
}

std::string TooManyPatternsMessage(const LoadResult& loaded, std::uint16_t channels) {
    return "Too many patterns: " + std::to_string(loaded.PatternsUsed) + " used, at most " +
           std::to_string(loaded.PatternsFit) + " fit with " + std::to_string(channels) +
           " channels.";
}

// Goes by Length, so it is meaningful after loading; in a freshly reset model it gives 0.
std::size_t SamplesWithBodies(const SongModel& model) {
    std::size_t count = 0;
    for (const SampleSlot& slot : model.Slots) {
        count += slot.Length != 0 ? 1 : 0;
    }
    return count;
}

// Printed with one write, so that runs side by side on one console keep their lines together.
void PrintReport(const Console& console, const ConversionSummary& summary,
                 const LossTally& losses) {
    std::string report;
    for (const std::string& line : ReportLines(summary, losses)) {
        // Line breaks go between the lines only, since PrintLine adds the last one.
        report += report.empty() ? "" : "\n";
        report += line;
    }
    PrintLine(console, report);
}

ExitCode Convert(const FileNames& names, bool verbose, const Console& console) {
    RunSong song;
    SongModel& model = song.Model;
    // The store comes before the source is opened, so lack of memory is reported ahead of a
    // missing file.
    model.Patterns = AllocBlock(PatternStoreRequest);
    if (model.Patterns == nullptr) {
        return Fail(console, NotEnoughMemory, ExitCode::OutOfMemory);
    }
    // Both must precede loading: a slot or cell that loading leaves alone then reads as empty.
    // ClearPatterns writes through the store, so it has to follow the null check.
    ResetSlots(model);
    ClearPatterns(model);

    OpenFile source = OpenSource(names.Source);
    if (!source.IsOpen()) {
        return Fail(console, FileNotFound, ExitCode::FileNotFound);
    }
    const SourceLayout layout = DetectLayout(source);
    if (layout == SourceLayout::Unrecognised) {
        return Fail(console, UnknownModuleType, ExitCode::UnknownType);
    }

    const std::uint16_t channels = ChannelsOf(layout);
    LossTally losses;
    // Without verbose the loader gets no tally, and losses stays zero and unread.
    const LoadResult loaded = LoadSource(model, source, channels, verbose ? &losses : nullptr);
    // Only Loaded goes on. The target name is first used after this switch, so a song that is
    // refused leaves an existing target file as it was.
    switch (loaded.Status) {
        case LoadStatus::TooManyPatterns:
            return Fail(console, TooManyPatternsMessage(loaded, channels),
                        ExitCode::NotRepresentable);
        case LoadStatus::OutOfMemory:
            return Fail(console, NotEnoughMemory, ExitCode::OutOfMemory);
        case LoadStatus::Loaded:
            break;
    }
    // Truncation is a warning, not a failure: the run goes on and can still end with Converted.
    if (loaded.Truncated) {
        PrintLine(console, TruncatedWarning);
    }

    const WriteOutcome written = WriteTarget(model, names.Target);
    if (!written.Ok()) {
        return Fail(console, "Cannot write " + names.Target + ": " + std::strerror(written.Error),
                    ExitCode::CannotWrite);
    }
    // Comes after the write because the stored pattern count and the byte count are known only
    // from its outcome. The summary's names are views into names, which outlives the call.
    if (verbose) {
        PrintReport(console,
                    {.Source = names.Source,
                     .Target = names.Target,
                     .Channels = channels,
                     .PatternsRead = loaded.PatternsUsed,
                     .PatternsStored = written.PatternsStored,
                     .Samples = SamplesWithBodies(model),
                     .Bytes = written.Bytes},
                    losses);
    }
    return ExitCode::Converted;
}

}  // namespace

ExitCode RunConverter(std::span<const std::string_view> arguments, const Console& console) {
    const CommandLine line = ParseCommandLine(arguments);
    // Version prints the banner alone; the other requests put a blank line before it.
    if (line.Asked == Request::Version) {
        PrintLine(console, Banner);
        return ExitCode::Shown;
    }
    PrintLine(console, "");
    PrintLine(console, Banner);
    if (line.Asked == Request::Help) {
        PrintLine(console, UsageLine);
        for (const std::string_view help : HelpLines) {
            PrintLine(console, help);
        }
        return ExitCode::Shown;
    }
    if (line.Asked == Request::UnknownOption || line.Names.empty() || line.Names.size() > 2) {
        return Fail(console, UsageLine, ExitCode::Usage);
    }
    // An empty target makes DeriveNames build one from the source: "song" alone gives "song.MOD"
    // and "song.KVL". A second argument that is empty has the same effect.
    const std::string_view target = line.Names.size() == 2 ? line.Names[1] : std::string_view();
    return Convert(DeriveNames(line.Names[0], target), line.Verbose, console);
}
