// SPDX-License-Identifier: MIT
#include "tests/oracle/libxmp_module.h"

#include <xmp.h>

#include <memory>

namespace {

// Loads module bytes with libxmp, either to copy out its view of the patterns and samples or to
// play them. LoadWithLibxmp copies everything before it releases the module; RenderWithLibxmp
// collects one song's output; CompareLibxmpRenders plays two songs side by side through Player and
// stops at the first difference. All keep libxmp's order: create a context, load, start the
// player, play frames, end the player, release the module, free the context. Failures come back as
// text in the result.
constexpr std::size_t RowsPerPattern = 64;

std::string LibxmpError(int code) {
    // libxmp returns its error codes negated, while the XMP_ERROR constants are positive.
    switch (-code) {
        case XMP_ERROR_FORMAT:
            return "libxmp does not recognise the format";
        case XMP_ERROR_LOAD:
            return "libxmp refuses to load it";
        case XMP_ERROR_DEPACK:
            return "libxmp cannot unpack it";
        case XMP_ERROR_SYSTEM:
            return "libxmp hit a system error";
        default:
            return "libxmp fails with error " + std::to_string(code);
    }
}

// Lets a unique_ptr free the context on every return path. The deleter is not run for a null
// pointer, so a failed creation needs no special case.
struct ContextFree {
    void operator()(char* context) const { xmp_free_context(context); }
};
using Context = std::unique_ptr<char, ContextFree>;

LibxmpSample CopySample(const xmp_module& mod, int index) {
    const xmp_sample& sample = mod.xxs[index];
    LibxmpSample copy;
    copy.Length = static_cast<std::size_t>(sample.len);
    copy.LoopStart = static_cast<std::size_t>(sample.lps);
    copy.LoopEnd = static_cast<std::size_t>(sample.lpe);
    copy.Looped = (sample.flg & XMP_SAMPLE_LOOP) != 0;
    // Data stays unset when libxmp holds none, which keeps that apart from a sample of length 0.
    // The samples of a MOD are 8-bit, so len is also their size in bytes.
    if (sample.data != nullptr) {
        const auto* data = reinterpret_cast<const std::int8_t*>(sample.data);
        copy.Data.emplace(data, data + sample.len);
    }
    // A MOD instrument plays the sample of the same number.
    if (index < mod.ins && mod.xxi[index].nsm > 0) {
        copy.Volume = mod.xxi[index].sub[0].vol;
    }
    return copy;
}

}  // namespace

// Cells lie by pattern, then row, then channel, the order in which LoadWithLibxmp fills them. With
// 4 channels, pattern 1, row 2, channel 3 is (64 + 2) * 4 + 3 = 267. The indices are not checked.
const LibxmpCell& LibxmpModule::Cell(std::size_t pattern, std::size_t row,
                                     std::size_t channel) const {
    return Cells[(pattern * RowsPerPattern + row) * Channels + channel];
}

LibxmpLoad LoadWithLibxmp(std::span<const std::uint8_t> bytes) {
    Context context(xmp_create_context());
    if (!context) {
        return {.Module = std::nullopt, .Error = "libxmp cannot make a context"};
    }
    const int loaded =
        xmp_load_module_from_memory(context.get(), bytes.data(), static_cast<long>(bytes.size()));
    if (loaded != 0) {
        return {.Module = std::nullopt, .Error = LibxmpError(loaded)};
    }
    xmp_module_info info{};
    xmp_get_module_info(context.get(), &info);
    // Points into memory the context owns, so it must not be used after the release below.
    const xmp_module& mod = *info.mod;

    LibxmpModule module;
    module.Channels = static_cast<std::size_t>(mod.chn);
    module.Patterns = static_cast<std::size_t>(mod.pat);
    module.SongLength = static_cast<std::size_t>(mod.len);
    // Copies the whole order array, including the entries beyond SongLength.
    module.Orders.assign(std::begin(mod.xxo), std::end(mod.xxo));
    // Every pattern gets 64 rows whatever its real length; cells that no track row fills keep
    // their defaults.
    module.Cells.resize(module.Patterns * RowsPerPattern * module.Channels);
    for (int p = 0; p < mod.pat; ++p) {
        const xmp_pattern& pattern = *mod.xxp[p];
        // Keeps the real row count, which Cells cannot show.
        module.PatternRows.push_back(static_cast<std::size_t>(pattern.rows));
        for (int c = 0; c < mod.chn; ++c) {
            // A pattern holds a track number for each channel, not the events themselves.
            const xmp_track& track = *mod.xxt[pattern.index[c]];
            for (int r = 0; r < track.rows && r < static_cast<int>(RowsPerPattern); ++r) {
                const xmp_event& event = track.event[r];
                module.Cells[(static_cast<std::size_t>(p) * RowsPerPattern + r) * module.Channels +
                             c] = {
                    .Note = event.note,
                    .Instrument = event.ins,
                    .Volume = event.vol,
                    .Effect = event.fxt,
                    .Parameter = event.fxp,
                    .SecondEffect = event.f2t,
                    .SecondParameter = event.f2p,
                };
            }
        }
    }
    for (int s = 0; s < mod.smp; ++s) {
        module.Samples.push_back(CopySample(mod, s));
    }
    xmp_release_module(context.get());
    return {.Module = std::move(module), .Error = {}};
}

// Plays mono, 16-bit, until max_frames, the song's end or its first repeat. Frames counts libxmp's
// own frames, each of which holds many samples.
LibxmpRender RenderWithLibxmp(std::span<const std::uint8_t> bytes, std::size_t max_frames) {
    constexpr int Rate = 8000;
    LibxmpRender render;
    Context context(xmp_create_context());
    if (!context) {
        render.Error = "libxmp cannot make a context";
        return render;
    }
    const int loaded =
        xmp_load_module_from_memory(context.get(), bytes.data(), static_cast<long>(bytes.size()));
    if (loaded != 0) {
        render.Error = LibxmpError(loaded);
        return render;
    }
    if (xmp_start_player(context.get(), Rate, XMP_FORMAT_MONO) != 0) {
        render.Error = "libxmp cannot start its player";
        // The player never started, so only the module is released.
        xmp_release_module(context.get());
        return render;
    }
    xmp_frame_info frame{};
    while (render.Frames < max_frames && xmp_play_frame(context.get()) == 0) {
        xmp_get_frame_info(context.get(), &frame);
        // Tested before the samples are added, so the frame that begins the repeat is left out.
        if (frame.loop_count > 0) {
            break;
        }
        const auto* samples = static_cast<const std::int16_t*>(frame.buffer);
        // buffer_size is in bytes: 320 bytes are 160 samples.
        render.Pcm.insert(render.Pcm.end(), samples,
                          samples + frame.buffer_size / static_cast<int>(sizeof(std::int16_t)));
        ++render.Frames;
    }
    xmp_end_player(context.get());
    xmp_release_module(context.get());
    return render;
}

namespace {

// A module loaded into a context of its own and made ready to play.
struct Player {
    // A member, so it is freed after the destructor's body, which still needs the context.
    Context Handle{xmp_create_context()};
    std::string Tracker;
    std::string Error;
    bool Loaded = false;

    // Does not throw on failure but sets Error, which the caller must find empty before calling
    // Next.
    explicit Player(std::span<const std::uint8_t> bytes, int rate) {
        if (!Handle) {
            Error = "libxmp cannot make a context";
            return;
        }
        const int loaded = xmp_load_module_from_memory(Handle.get(), bytes.data(),
                                                       static_cast<long>(bytes.size()));
        if (loaded != 0) {
            Error = LibxmpError(loaded);
            return;
        }
        Loaded = true;
        xmp_module_info info{};
        xmp_get_module_info(Handle.get(), &info);
        Tracker = info.mod->type;
        // Format 0 means signed 16-bit stereo, so samples come in left and right pairs.
        if (xmp_start_player(Handle.get(), rate, 0) != 0) {
            Error = "libxmp cannot start its player";
        }
    }
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;
    ~Player() {
        if (Loaded) {
            // Loaded with an Error means that the player did not start, so there is none to end.
            if (Error.empty()) {
                xmp_end_player(Handle.get());
            }
            xmp_release_module(Handle.get());
        }
    }

    // The next frame's samples; empty at the song's end or when it comes round again.
    std::span<const std::int16_t> Next() {
        xmp_frame_info frame{};
        if (xmp_play_frame(Handle.get()) != 0) {
            return {};
        }
        xmp_get_frame_info(Handle.get(), &frame);
        if (frame.loop_count > 0) {
            return {};
        }
        // Views libxmp's own buffer, which the next frame overwrites; the caller must copy the
        // samples before calling Next again.
        return {static_cast<const std::int16_t*>(frame.buffer),
                static_cast<std::size_t>(frame.buffer_size) / sizeof(std::int16_t)};
    }
};

}  // namespace

// Sets one of four results: Error, Trackers when libxmp names the two formats differently,
// FirstDiffering, or Frames when nothing differed.
LibxmpRenderComparison CompareLibxmpRenders(std::span<const std::uint8_t> first,
                                            std::span<const std::uint8_t> second) {
    constexpr int Rate = LibxmpRenderRate;
    constexpr std::size_t Stereo = 2;
    // No song is played longer than this, whatever it does.
    constexpr std::size_t MaxSamples = std::size_t{Rate} * Stereo * 60 * 60;
    LibxmpRenderComparison comparison;
    Player one(first, Rate), other(second, Rate);
    if (!one.Error.empty() || !other.Error.empty()) {
        comparison.Error = one.Error.empty() ? other.Error : one.Error;
        return comparison;
    }
    if (one.Tracker != other.Tracker) {
        comparison.Trackers = one.Tracker + ", " + other.Tracker;
        return comparison;
    }
    // Frame by frame from each; what one has played beyond the other waits for the other.
    std::vector<std::int16_t> ones, others;
    std::size_t compared = 0;
    bool one_ended = false, other_ended = false;
    while (compared < MaxSamples && !(one_ended && other_ended)) {
        const std::span<const std::int16_t> next = one.Next(), next_other = other.Next();
        one_ended = one_ended || next.empty();
        other_ended = other_ended || next_other.empty();
        ones.insert(ones.end(), next.begin(), next.end());
        others.insert(others.end(), next_other.begin(), next_other.end());
        // Only the part both have is compared. If one holds 320 samples and the other 300, then
        // 300 are compared and 20 wait for the next round.
        const auto both = static_cast<std::ptrdiff_t>(std::min(ones.size(), others.size()));
        const auto differ = std::mismatch(ones.begin(), ones.begin() + both, others.begin());
        // Once one song has ended, samples the other has beyond it can never be matched, so they
        // count as a difference.
        const bool left_over = (one_ended && others.size() > ones.size()) ||
                               (other_ended && ones.size() > others.size());
        if (differ.first != ones.begin() + both || left_over) {
            // Counts in stereo pairs from the song's start: 640 samples compared before and a
            // mismatch at index 5 give 645 / 2 = 322. For left-over samples it is the point where
            // the shorter song ended.
            comparison.FirstDiffering =
                (compared + static_cast<std::size_t>(differ.first - ones.begin())) / Stereo;
            return comparison;
        }
        compared += static_cast<std::size_t>(both);
        // Dropping what matched keeps the buffers short and the two fronts at the same moment of
        // the song.
        ones.erase(ones.begin(), ones.begin() + both);
        others.erase(others.begin(), others.begin() + both);
    }
    // Stereo pairs, unlike the Frames of LibxmpRender. Also reached when the length limit stops
    // two songs that agree so far.
    comparison.Frames = compared / Stereo;
    return comparison;
}
