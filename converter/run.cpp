#include "converter/run.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "converter/file_names.h"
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

// The run's song. Its blocks are given back when the run ends, so that one process can run
// many conversions.
struct RunSong {
    SongModel Model;

    RunSong() = default;
    RunSong(const RunSong&) = delete;
    RunSong& operator=(const RunSong&) = delete;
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
    if (!file.IsOpen() || ::fstat(file.Fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        return OpenFile{};
    }
    return file;
}

ExitCode Fail(const Console& console, std::string_view message, ExitCode code) {
    PrintLine(console, message);
    return code;
}

std::string TooManyPatternsMessage(const LoadResult& loaded, std::uint16_t channels) {
    return "Too many patterns: " + std::to_string(loaded.PatternsUsed) + " used, at most " +
           std::to_string(loaded.PatternsFit) + " fit with " + std::to_string(channels) +
           " channels.";
}

}  // namespace

ExitCode RunConverter(std::span<const std::string_view> arguments, const Console& console) {
    PrintLine(console, "");
    PrintLine(console, Banner);
    if (arguments.empty() || arguments.size() > 2) {
        return Fail(console, UsageLine, ExitCode::Usage);
    }
    const FileNames names =
        DeriveNames(arguments[0], arguments.size() == 2 ? arguments[1] : std::string_view());

    RunSong song;
    SongModel& model = song.Model;
    model.Patterns = AllocBlock(PatternStoreRequest);
    if (model.Patterns == nullptr) {
        return Fail(console, NotEnoughMemory, ExitCode::OutOfMemory);
    }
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
    const LoadResult loaded = LoadSource(model, source, channels);
    switch (loaded.Status) {
        case LoadStatus::TooManyPatterns:
            return Fail(console, TooManyPatternsMessage(loaded, channels),
                        ExitCode::NotRepresentable);
        case LoadStatus::OutOfMemory:
            return Fail(console, NotEnoughMemory, ExitCode::OutOfMemory);
        case LoadStatus::Loaded:
            break;
    }
    if (loaded.Truncated) {
        PrintLine(console, TruncatedWarning);
    }

    const WriteOutcome written = WriteTarget(model, names.Target);
    if (!written.Ok()) {
        return Fail(console, "Cannot write " + names.Target + ": " + std::strerror(written.Error),
                    ExitCode::CannotWrite);
    }
    return ExitCode::Converted;
}
