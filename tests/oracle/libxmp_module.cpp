#include "tests/oracle/libxmp_module.h"

#include <xmp.h>

#include <memory>

namespace {

constexpr std::size_t RowsPerPattern = 64;

std::string LibxmpError(int code) {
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
    const xmp_module& mod = *info.mod;

    LibxmpModule module;
    module.Channels = static_cast<std::size_t>(mod.chn);
    module.Patterns = static_cast<std::size_t>(mod.pat);
    module.SongLength = static_cast<std::size_t>(mod.len);
    module.Orders.assign(std::begin(mod.xxo), std::end(mod.xxo));
    module.Cells.resize(module.Patterns * RowsPerPattern * module.Channels);
    for (int p = 0; p < mod.pat; ++p) {
        const xmp_pattern& pattern = *mod.xxp[p];
        module.PatternRows.push_back(static_cast<std::size_t>(pattern.rows));
        for (int c = 0; c < mod.chn; ++c) {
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
        xmp_release_module(context.get());
        return render;
    }
    xmp_frame_info frame{};
    while (render.Frames < max_frames && xmp_play_frame(context.get()) == 0) {
        xmp_get_frame_info(context.get(), &frame);
        if (frame.loop_count > 0) {
            break;
        }
        const auto* samples = static_cast<const std::int16_t*>(frame.buffer);
        render.Pcm.insert(render.Pcm.end(), samples,
                          samples + frame.buffer_size / static_cast<int>(sizeof(std::int16_t)));
        ++render.Frames;
    }
    xmp_end_player(context.get());
    xmp_release_module(context.get());
    return render;
}
