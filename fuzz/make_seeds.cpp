// Writes the fuzz targets' seed corpora, so that no binary seed is kept in the repository:
//   DIRECTORY/mod: small MOD modules of 4, 6 and 8 channels, with and without samples, whole and
//                  cut short, made with the project's own MOD image;
//   DIRECTORY/kvl: the KVL modules veldran's code makes of the whole ones, and KVL modules as
//                  they may come from elsewhere, with what veldran never writes (odd lengths,
//                  samples above slot 31, notes without a period, unused effect codes...).
//
//   make_seeds DIRECTORY

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "convert/mod_to_kvl.h"
#include "mod/cell_translation.h"
#include "mod/mod_image.h"
#include "mod/source_layout.h"
#include "song/song_model.h"
#include "util/byte_order.h"
#include "util/sign_flip.h"
#include "util/target_file.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

constexpr std::size_t Patterns = 3;
constexpr std::uint16_t Periods[] = {856, 428, 214, 113, 1712, 57, 320, 1000};

bool Save(const fs::path& path, ByteView bytes) {
    const TargetWrite written = WriteTargetFile(path.string(), std::span(&bytes, 1));
    if (!written.Written()) {
        std::fprintf(stderr, "make_seeds: cannot write %s: %s\n", path.c_str(),
                     written.Error != 0 ? ErrorText(written.Error).c_str() : "refused");
    }
    return written.Written();
}

// A song whose cells run through every source effect, several periods and instruments.
Bytes Song(std::uint16_t channels, bool with_samples, std::size_t& bodies_offset) {
    ModHeaderFields fields;
    PutModText(fields.Title, "seed");
    fields.Signature = SignatureField(WrittenSignature(channels));
    fields.SongLength = 4;
    fields.Orders = {0, 1, 2, 1};
    Bytes cells(Patterns * PatternBytes(channels));
    std::size_t k = 0;
    for (std::size_t pattern = 0; pattern < Patterns; ++pattern) {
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
    const Bytes short_body(64, 0x7F), looped_body(300, 0x80), last_body(500, 0x01);
    std::array<ByteView, ModLayout::SampleCount> bodies{};
    if (with_samples) {
        const auto put = [&](std::size_t slot, const char* name, const Bytes& body) {
            PutModText(fields.Samples[slot].Name, name);
            fields.Samples[slot].LengthWords = static_cast<std::uint16_t>(body.size() / 2);
            bodies[slot] = body;
            return &fields.Samples[slot];
        };
        put(0, "short", short_body);
        ModSampleFields* looped = put(1, "looped", looped_body);
        looped->LoopStartWords = 20;
        looped->LoopLengthWords = 100;  // past the end
        put(30, "last", last_body)->Volume = 70;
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
    for (const std::uint16_t channels : {4, 6, 8}) {
        for (const bool with_samples : {false, true}) {
            std::size_t bodies = 0;
            const Bytes whole = Song(channels, with_samples, bodies);
            const std::string name =
                std::to_string(channels) + (with_samples ? "-samples" : "-no-samples");
            const std::size_t cut =
                with_samples ? bodies + 100 : bodies - PatternBytes(channels) / 2;
            if (!Save(mod / (name + ".mod"), whole) ||
                !Save(mod / (name + "-cut.mod"), ByteView(whole).first(cut)) ||
                !SaveKvlOf(whole, kvl / (name + ".KVL"))) {
                return 1;
            }
        }
    }
    return SaveForeignSeeds(kvl) ? 0 : 1;
}
