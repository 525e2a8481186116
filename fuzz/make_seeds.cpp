// SPDX-License-Identifier: MIT
// Writes the fuzz targets' seed corpora, so that no binary seed is kept in the repository:
//   DIRECTORY/mod: small MOD modules of 4, 6 and 8 channels, with and without samples, whole and
//                  cut short, and whole ones as big as modules get: every pattern the store
//                  holds and sample bodies of up to the longest a MOD header can declare, whole
//                  and cut inside a body; made with the project's own MOD image;
//   DIRECTORY/kvl: the KVL modules veldran's code makes of the whole ones, and KVL modules as
//                  they may come from elsewhere, with what veldran never writes (odd lengths,
//                  samples above slot 31, notes without a period, unused effect codes...).
// libFuzzer mutates inputs up to the size of its largest seed unless told otherwise, so the big
// seeds are what lets it try sample bodies at all; scripts/fuzz gives it a -max_len above them.
//
//   make_seeds DIRECTORY

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "convert/mod_to_kvl.h"
#include "host/target_file.h"
#include "mod/cell_translation.h"
#include "mod/mod_image.h"
#include "mod/source_layout.h"
#include "song/song_model.h"
#include "util/byte_order.h"
#include "util/sign_flip.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

constexpr std::size_t Patterns = 3;
constexpr std::uint16_t Periods[] = {856, 428, 214, 113, 1712, 57, 320, 1000};

struct SeedSample {
    std::size_t Slot;
    const char* Name;
    Bytes Body;
    std::uint16_t LoopStartWords = 0;
    std::uint16_t LoopLengthWords = ModLayout::NoLoopWords;
    std::uint8_t Volume = MaxVolume;
};

// The three samples of the small seeds: a short one, one whose loop runs past its end, and one
// in the last slot with a volume above 64.
std::vector<SeedSample> SmallSamples() {
    return {{.Slot = 0, .Name = "short", .Body = Bytes(64, 0x7F)},
            {.Slot = 1,
             .Name = "looped",
             .Body = Bytes(300, 0x80),
             .LoopStartWords = 20,
             .LoopLengthWords = 100},
            {.Slot = 30, .Name = "last", .Body = Bytes(500, 0x01), .Volume = 70}};
}

// A body of `length` bytes that is not one value throughout.
Bytes Ramp(std::size_t length, std::uint8_t step) {
    Bytes body(length);
    for (std::size_t i = 0; i < length; ++i) {
        body[i] = static_cast<std::uint8_t>(i * step);
    }
    return body;
}

// Every one of the 31 slots with a body of a few kilobytes, every third looped.
std::vector<SeedSample> EverySlotSamples() {
    std::vector<SeedSample> samples;
    for (std::size_t slot = 0; slot < ModLayout::SampleCount; ++slot) {
        const std::size_t length = 2000 + 64 * slot;
        SeedSample sample{.Slot = slot, .Name = "every slot", .Body = Ramp(length, 3)};
        if (slot % 3 == 0) {
            sample.LoopStartWords = static_cast<std::uint16_t>(length / 8);
            sample.LoopLengthWords = static_cast<std::uint16_t>(length / 4);
        }
        samples.push_back(std::move(sample));
    }
    return samples;
}

// The longest body a MOD header can declare, looped to its end, and a short one after it.
std::vector<SeedSample> LongestSamples() {
    constexpr std::size_t Longest = ModLayout::MaxSampleBytes;
    return {{.Slot = 0,
             .Name = "longest",
             .Body = Ramp(Longest, 7),
             .LoopStartWords = 1000,
             .LoopLengthWords = ModLayout::MaxWords - 1000},
            {.Slot = 30, .Name = "after", .Body = Ramp(256, 1)}};
}

bool Save(const fs::path& path, ByteView bytes) {
    const TargetWrite written = WriteTargetFile(path.string(), std::span(&bytes, 1));
    if (!written.Written()) {
        std::fprintf(stderr, "make_seeds: cannot write %s: %s\n", path.c_str(),
                     written.Error != 0 ? ErrorText(written.Error).c_str() : "refused");
    }
    return written.Written();
}

// A song of `patterns` patterns whose cells run through every source effect, several periods
// and instruments, with these samples.
Bytes Song(std::uint16_t channels, std::size_t patterns, const std::vector<SeedSample>& samples,
           std::size_t& bodies_offset) {
    ModHeaderFields fields;
    PutModText(fields.Title, "seed");
    fields.Signature = SignatureField(WrittenSignature(channels));
    fields.SongLength = 4;
    fields.Orders = {0, 1, 2, 1};
    fields.Orders[fields.SongLength] = static_cast<std::uint8_t>(patterns - 1);
    Bytes cells(patterns * PatternBytes(channels));
    std::size_t k = 0;
    for (std::size_t pattern = 0; pattern < patterns; ++pattern) {
        for (std::size_t row = 0; row < RowsPerPattern; row += 4) {
            const ModCellFields cell{.Period = Periods[k % std::size(Periods)],
                                     .Instrument = static_cast<std::uint8_t>(k % 33),
                                     .Effect = static_cast<std::uint8_t>(k % 16),
                                     .Parameter = static_cast<std::uint8_t>(k * 37)};
            PutBigLong(cells.data() + CellOffset(channels, pattern, row, k % channels),
                       JoinModCell(cell));
            ++k;
        }
    }
    std::array<ByteView, ModLayout::SampleCount> bodies{};
    for (const SeedSample& sample : samples) {
        ModSampleFields& header = fields.Samples[sample.Slot];
        PutModText(header.Name, sample.Name);
        header.LengthWords = static_cast<std::uint16_t>(sample.Body.size() / 2);
        header.LoopStartWords = sample.LoopStartWords;
        header.LoopLengthWords = sample.LoopLengthWords;
        header.Volume = sample.Volume;
        bodies[sample.Slot] = sample.Body;
    }
    ModImage image;
    GatherModImage(fields, cells, bodies, BodySign::Signed, image);
    bodies_offset = ModLayout::HeaderSize + cells.size();
    return GatheredBytes(image.File);
}

// What veldran's conversion makes of the MOD module `mod`.
bool SaveKvlOf(ByteView mod, const fs::path& kvl) {
    OwnedSong song;
    KvlImage image;
    return song.Ready() && ConvertModToKvl(song.Model, mod, false, image).Converted() &&
           Save(kvl, GatheredBytes(image.File));
}

// A KVL module from elsewhere, built on a song model of its own. The model's bodies are what a
// source holds, which the KVL writer turns unsigned: they are kept here signed.
struct ForeignSong {
    OwnedSong Song;
    std::array<Bytes, SlotCount> Bodies;

    explicit ForeignSong(std::uint16_t channels) {
        if (Song.Ready()) {
            ClearPatterns(Song.Model);
            Song.Model.ChannelCount = channels;
            Song.Model.Orders[1] = OrderEndMarker;
        }
    }
    void Cell(std::size_t pattern, std::size_t row, std::size_t channel, const CellFields& cell) {
        PutLittleLong(
            Song.Model.Patterns + CellOffset(Song.Model.ChannelCount, pattern, row, channel),
            PackCell(cell));
    }
    SampleSlot& Sample(std::size_t slot, std::uint32_t length, std::uint8_t fill) {
        SampleSlot& sample = Song.Model.Slots[slot];
        sample.Length = length;
        Bodies[slot].resize(length);
        for (std::uint32_t i = 0; i < length; ++i) {
            Bodies[slot][i] = static_cast<std::uint8_t>(fill + i) ^ SignBit;
        }
        sample.Body = Bodies[slot];
        return sample;
    }
    bool Write(const fs::path& path) const {
        KvlImage image;
        return BuildKvlImage(Song.Model, image) && Save(path, GatheredBytes(image.File));
    }
};

bool SaveForeignSeeds(const fs::path& directory) {
    ForeignSong lossy(4);
    lossy.Cell(0, 0, 0, {.Note = 61, .Instrument = 3});
    lossy.Cell(0, 1, 1, {.Volume = 100});
    lossy.Cell(0, 2, 2, {.Volume = 20, .Code = 1, .Parameter = 3});
    lossy.Cell(0, 3, 3, {.Code = 5, .Parameter = 9});
    lossy.Cell(1, 4, 0, {.Code = 12, .Parameter = 9});
    lossy.Cell(1, 5, 1, {.Code = 6, .Parameter = 0});
    lossy.Cell(1, 6, 2, {.Code = 15, .Parameter = 1});
    lossy.Cell(2, 7, 3, {.Code = 2, .Parameter = 0x21});
    SampleSlot& odd = lossy.Sample(0, 301, 0x40);
    odd.LoopStart = 3;
    odd.LoopEnd = 301;
    lossy.Sample(1, 64, 0x90).LoopStart = 80;
    lossy.Song.Model.Slots[40].Volume = 3;
    lossy.Song.Model.Orders = {};
    lossy.Song.Model.Orders[0] = 2;
    lossy.Song.Model.Orders[5] = 70;
    lossy.Song.Model.Orders[200] = 1;

    ForeignSong above(6);
    above.Sample(39, 16, 0x10);
    ForeignSong longest(8);
    longest.Sample(2, 131071, 0x33);
    return lossy.Write(directory / "lossy.KVL") && above.Write(directory / "slot-40.KVL") &&
           longest.Write(directory / "too-long.KVL");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds DIRECTORY\n");
        return 1;
    }
    const fs::path mod = fs::path(argv[1]) / "mod", kvl = fs::path(argv[1]) / "kvl";
    fs::create_directories(mod);
    fs::create_directories(kvl);
    // Each seed: its name, its song, and where its cut copy ends, from the bodies' start.
    struct Seed {
        std::string Name;
        std::uint16_t Channels;
        std::size_t Patterns;
        std::vector<SeedSample> Samples;
        std::ptrdiff_t CutAfterBodies;
    };
    std::vector<Seed> seeds;
    for (const std::uint16_t channels : {4, 6, 8}) {
        const std::string name = std::to_string(channels);
        const auto half_pattern = static_cast<std::ptrdiff_t>(PatternBytes(channels) / 2);
        seeds.push_back({name + "-no-samples", channels, Patterns, {}, -half_pattern});
        seeds.push_back({name + "-samples", channels, Patterns, SmallSamples(), 100});
    }
    seeds.push_back({"4-whole-store", 4, PatternCapacity(4), EverySlotSamples(), 40000});
    seeds.push_back({"6-whole-store", 6, PatternCapacity(6), EverySlotSamples(), 70001});
    seeds.push_back({"8-longest-sample", 8, PatternCapacity(8), LongestSamples(), 100000});
    for (const Seed& seed : seeds) {
        std::size_t bodies = 0;
        const Bytes whole = Song(seed.Channels, seed.Patterns, seed.Samples, bodies);
        const auto cut =
            static_cast<std::size_t>(static_cast<std::ptrdiff_t>(bodies) + seed.CutAfterBodies);
        if (!Save(mod / (seed.Name + ".mod"), whole) ||
            !Save(mod / (seed.Name + "-cut.mod"), ByteView(whole).first(cut)) ||
            !SaveKvlOf(whole, kvl / (seed.Name + ".KVL"))) {
            return 1;
        }
    }
    return SaveForeignSeeds(kvl) ? 0 : 1;
}
