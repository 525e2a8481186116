// SPDX-License-Identifier: MIT
#include "tests/oracle/openmpt_module.h"

#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <memory>

namespace {

// Loads MOD bytes through libopenmpt's C interface and either copies what it reads into plain
// values or renders its sound as 16-bit stereo. Both ways start at Open, whose handle this deleter
// gives back; the renders pass through OpenForPlaying, which settles dither and repeats before the
// first read. LoadWithOpenmpt stores the cells in the order that OpenmptModule::Cell counts on to
// find them again. Bytes that libopenmpt refuses come back as an error text beside an empty
// result.
struct ModuleFree {
    void operator()(openmpt_module* module) const { openmpt_module_destroy(module); }
};
using Module = std::unique_ptr<openmpt_module, ModuleFree>;

// libopenmpt hands out every string as its own allocation.
std::string Taken(const char* text) {
    // The copy comes before the free, since the text is gone after it; a null pointer becomes an
    // empty string.
    std::string copy = text == nullptr ? "" : text;
    openmpt_free_string(text);
    return copy;
}

struct Opened {
    Module Handle;
    std::string Error;
};

Opened Open(std::span<const std::uint8_t> bytes) {
    int error = OPENMPT_ERROR_OK;
    const char* message = nullptr;
    Module module(openmpt_module_create_from_memory2(
        bytes.data(), bytes.size(), openmpt_log_func_silent, nullptr, openmpt_error_func_store,
        nullptr, &error, &message, nullptr));
    // Taken before the handle is looked at, so that the message is freed whether or not the load
    // succeeded.
    const std::string why = Taken(message);
    if (!module) {
        return {.Handle = nullptr,
                .Error = "libopenmpt refuses to load it" + (why.empty() ? "" : ": " + why)};
    }
    return {.Handle = std::move(module), .Error = {}};
}

// A module made ready to be rendered as every render here is made.
Opened OpenForPlaying(std::span<const std::uint8_t> bytes, int passes) {
    // The repeat count is the number of passes after the first: passes 1 sets 0, passes 2 sets 1.
    // Passes must be at least 1, as 0 would set -1, which libopenmpt takes as endless. Both
    // setters return 0 on failure, and the module is then dropped for an error.
    Opened opened = Open(bytes);
    if (opened.Handle && (openmpt_module_ctl_set_integer(opened.Handle.get(), "dither", 0) == 0 ||
                          openmpt_module_set_repeat_count(opened.Handle.get(), passes - 1) == 0)) {
        opened = {.Handle = nullptr, .Error = "libopenmpt cannot be set to play it"};
    }
    return opened;
}

// Left and right.
constexpr std::size_t SamplesPerFrame = 2;

// Returns frames, not values: a full read gives 1024 frames in 2048 values, and 0 means the song
// has ended. After a short read the rest of the buffer may still hold the block before, so callers
// must use only the frames returned.
std::size_t ReadFrames(const Module& module, std::vector<std::int16_t>& buffer) {
    buffer.resize(OpenmptReadFrames * SamplesPerFrame);
    return openmpt_module_read_interleaved_stereo(module.get(), OpenmptRate, OpenmptReadFrames,
                                                  buffer.data());
}

std::uint8_t Command(const Module& module, std::size_t p, std::size_t r, std::size_t c,
                     int command) {
    return openmpt_module_get_pattern_row_channel_command(
        module.get(), static_cast<std::int32_t>(p), static_cast<std::int32_t>(r),
        static_cast<std::int32_t>(c), command);
}

}  // namespace

const OpenmptCell& OpenmptModule::Cell(std::size_t pattern, std::size_t row,
                                       std::size_t channel) const {
    // Patterns may differ in length, so the rows of those before are summed. With 4 channels and
    // 64 rows each, pattern 1 row 2 channel 3 is at 256 + 8 + 3 = 267. The indices are not checked
    // and must lie inside the module.
    std::size_t at = 0;
    for (std::size_t p = 0; p < pattern; ++p) {
        at += PatternRows[p] * Channels;
    }
    return Cells[at + row * Channels + channel];
}

OpenmptLoad LoadWithOpenmpt(std::span<const std::uint8_t> bytes) {
    const Opened opened = Open(bytes);
    if (!opened.Handle) {
        return {.Module = std::nullopt, .Error = opened.Error};
    }
    openmpt_module* handle = opened.Handle.get();
    OpenmptModule module;
    module.Channels = static_cast<std::size_t>(openmpt_module_get_num_channels(handle));
    module.Patterns = static_cast<std::size_t>(openmpt_module_get_num_patterns(handle));
    module.Title = Taken(openmpt_module_get_metadata(handle, "title"));
    module.Tracker = Taken(openmpt_module_get_metadata(handle, "tracker"));
    for (std::int32_t o = 0; o < openmpt_module_get_num_orders(handle); ++o) {
        module.Orders.push_back(openmpt_module_get_order_pattern(handle, o));
    }
    for (std::int32_t s = 0; s < openmpt_module_get_num_samples(handle); ++s) {
        module.SampleNames.push_back(Taken(openmpt_module_get_sample_name(handle, s)));
    }
    for (std::size_t p = 0; p < module.Patterns; ++p) {
        const auto rows = static_cast<std::size_t>(
            openmpt_module_get_pattern_num_rows(handle, static_cast<std::int32_t>(p)));
        module.PatternRows.push_back(rows);
        for (std::size_t r = 0; r < rows; ++r) {
            for (std::size_t c = 0; c < module.Channels; ++c) {
                const Module& m = opened.Handle;
                // Pattern, row, channel is the nesting that Cell computes its index from; changing
                // one means changing the other.
                module.Cells.push_back({
                    .Note = Command(m, p, r, c, OPENMPT_MODULE_COMMAND_NOTE),
                    .Instrument = Command(m, p, r, c, OPENMPT_MODULE_COMMAND_INSTRUMENT),
                    .VolumeEffect = Command(m, p, r, c, OPENMPT_MODULE_COMMAND_VOLUMEEFFECT),
                    .Volume = Command(m, p, r, c, OPENMPT_MODULE_COMMAND_VOLUME),
                    .Effect = Command(m, p, r, c, OPENMPT_MODULE_COMMAND_EFFECT),
                    .Parameter = Command(m, p, r, c, OPENMPT_MODULE_COMMAND_PARAMETER),
                });
            }
        }
    }
    return {.Module = std::move(module), .Error = {}};
}

OpenmptRender RenderWithOpenmpt(std::span<const std::uint8_t> bytes, int passes) {
    OpenmptRender render;
    const Opened opened = OpenForPlaying(bytes, passes);
    if (!opened.Handle) {
        render.Error = opened.Error;
        return render;
    }
    std::vector<std::int16_t> buffer;
    // Bounds a song that would not end by itself; the limit is tested between reads, not within
    // one.
    while (render.Frames < OpenmptMaxFrames) {
        const std::size_t got = ReadFrames(opened.Handle, buffer);
        if (got == 0) {
            break;
        }
        render.Pcm.insert(render.Pcm.end(), buffer.begin(),
                          buffer.begin() + static_cast<std::ptrdiff_t>(got * SamplesPerFrame));
        render.Frames += got;
    }
    return render;
}

OpenmptRenderComparison CompareOpenmptRenders(std::span<const std::uint8_t> first,
                                              std::span<const std::uint8_t> second, int passes) {
    OpenmptRenderComparison comparison;
    const Opened one = OpenForPlaying(first, passes), other = OpenForPlaying(second, passes);
    if (!one.Handle || !other.Handle) {
        // When both fail, the first module's error is the one reported.
        comparison.Error = one.Handle ? other.Error : one.Error;
        return comparison;
    }
    std::vector<std::int16_t> ones, others;
    while (comparison.Frames < OpenmptMaxFrames) {
        const std::size_t got = ReadFrames(one.Handle, ones);
        const std::size_t got_other = ReadFrames(other.Handle, others);
        // Only the part that both reads filled can be compared value by value.
        const std::size_t both = std::min(got, got_other) * SamplesPerFrame;
        const auto differ = std::mismatch(ones.begin(), ones.begin() + both, others.begin());
        if (differ.first != ones.begin() + both || got != got_other) {
            // Halving the value's index gives its frame: value 5 of a block after 2048 frames is
            // frame 2050. If one song merely ended sooner, the mismatch stops at the end of the
            // common part, which is the first frame that only the other has.
            comparison.FirstDiffering =
                comparison.Frames +
                static_cast<std::size_t>(differ.first - ones.begin()) / SamplesPerFrame;
            return comparison;
        }
        // The counts are equal here, so 0 means that both songs ended together.
        if (got == 0) {
            break;
        }
        comparison.Frames += got;
    }
    return comparison;
}
