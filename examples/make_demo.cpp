// SPDX-License-Identifier: MIT
// Writes the demo module: a short arrangement of a public-domain melody (the "Ode to Joy"
// theme) for lead, bass and drum, with all three instruments synthesised here. The module is
// made with the project's own MOD image and written with its own target writer.
//
//   make_demo OUTPUT.mod

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "host/target_file.h"
#include "mod/cell_translation.h"
#include "mod/mod_image.h"
#include "mod/source_layout.h"
#include "util/byte_order.h"

namespace {

// Channel 0 carries the lead, 1 the bass, 2 the drum, and 3 only the speed command.
constexpr std::size_t Channels = 4;
// Sizes the cell store, so it must match the number of melodies in Compose, and each order entry
// must stay below it.
constexpr std::size_t Patterns = 3;

// Standard tracker periods of octaves 1 to 3 (C-1 is 856).
const std::map<std::string, std::uint16_t> Periods = {
    {"C-1", 856}, {"D-1", 762}, {"E-1", 678}, {"F-1", 640}, {"G-1", 570}, {"A-1", 508},
    {"B-1", 480}, {"C-2", 428}, {"D-2", 381}, {"E-2", 339}, {"F-2", 320}, {"G-2", 285},
    {"A-2", 254}, {"B-2", 226}, {"C-3", 214}, {"D-3", 190}, {"E-3", 170}, {"G-3", 143},
};

// Instrument numbers in cells count from 1, as 0 means no instrument there; PutSample takes the
// same sample as number minus one.
constexpr std::uint8_t Lead = 1;
constexpr std::uint8_t Bass = 2;
constexpr std::uint8_t Drum = 3;
constexpr auto SetVolume = static_cast<std::uint8_t>(ModEffect::SetVolume);
constexpr auto Vibrato = static_cast<std::uint8_t>(ModEffect::Vibrato);
constexpr auto SetSpeed = static_cast<std::uint8_t>(ModEffect::SetSpeed);

// Rows is the distance to the next note, not a sounding length: a looped sample rings on until its
// channel gets another note.
struct Note {
    std::string Name;
    std::size_t Rows;
};

// The song as the module holds it: header fields, raw cells and signed bodies.
struct Song {
    ModHeaderFields Fields;
    // Starts as all zero bytes, which is an empty MOD cell, so rows that get no Put stay silent.
    std::vector<std::uint8_t> Cells = std::vector<std::uint8_t>(Patterns * PatternBytes(Channels));
    std::vector<std::vector<std::uint8_t>> Bodies;

    // Replaces the whole four-byte cell, effect included, so a second Put to the same place
    // discards the first. Indexes are not checked here.
    void Put(std::size_t pattern, std::size_t row, std::size_t channel, const ModCellFields& cell) {
        PutBigLong(Cells.data() + CellOffset(Channels, pattern, row, channel), JoinModCell(cell));
    }
};

// Scales to -127..127 and stores the two's complement byte: -1.0 becomes 0x81. The clamp matters
// for the drum, whose mix can reach 1.1 before decay.
std::uint8_t Signed(double value) {
    const long level = std::lround(std::clamp(value, -1.0, 1.0) * 127.0);
    return static_cast<std::uint8_t>(static_cast<std::int8_t>(level));
}

// A soft square wave that settles into one looped cycle of 32 bytes.
std::vector<std::uint8_t> LeadBody() {
    constexpr std::size_t Cycle = 32, Cycles = 32;
    std::vector<std::uint8_t> body;
    for (std::size_t i = 0; i < Cycle * Cycles; ++i) {
        const double phase = 2 * std::numbers::pi * static_cast<double>(i % Cycle) / Cycle;
        const double square = std::sin(phase) + std::sin(3 * phase) / 3 + std::sin(5 * phase) / 5;
        // Falls in a straight line from 1.0 to 0.6 over the 1024 bytes. The looped last cycle only
        // drops from 0.6125 to 0.6, so the jump back is small.
        const double attack = 1.0 - 0.4 * static_cast<double>(i) / (Cycle * Cycles);
        body.push_back(Signed(0.8 * attack * square));
    }
    return body;
}

// A triangle wave, one cycle of 64 bytes, looped whole.
std::vector<std::uint8_t> BassBody() {
    constexpr std::size_t Cycle = 64;
    std::vector<std::uint8_t> body;
    for (std::size_t i = 0; i < Cycle; ++i) {
        const double position = static_cast<double>(i) / Cycle;
        // Rises from -1 at byte 0 to 1 at byte 32, then falls to -0.9375 at byte 63, one step
        // short of -1, so the loop joins evenly.
        body.push_back(Signed(position < 0.5 ? 4 * position - 1 : 3 - 4 * position));
    }
    return body;
}

// A noise burst that dies away; played once.
std::vector<std::uint8_t> DrumBody() {
    constexpr std::size_t Length = 2400;
    // A fixed seed gives the same drum bytes on every run.
    std::uint32_t noise = 0x1234567;
    std::vector<std::uint8_t> body;
    for (std::size_t i = 0; i < Length; ++i) {
        noise = noise * 1664525u + 1013904223u;
        // Takes bits 8 to 23, since the lowest bits of such a generator repeat after few steps,
        // and maps 0..65535 to -1 up to just below 1.
        const double white = static_cast<double>(noise >> 8 & 0xFFFF) / 32768.0 - 1.0;
        const double thump = std::sin(2 * std::numbers::pi * static_cast<double>(i) / 40.0);
        // At the last byte the factor is about exp(-6), or 0.0025, which rounds to level 0, so the
        // sample ends without a click.
        const double decay = std::exp(-static_cast<double>(i) / 400.0);
        body.push_back(Signed(decay * (0.6 * white + 0.5 * thump)));
    }
    return body;
}

// Sample `index` (0-based): its name, its body and where its loop lies, in words.
void PutSample(Song& song, std::size_t index, const std::string& name,
               std::vector<std::uint8_t> body, std::uint16_t loop_start, std::uint16_t loop_length,
               std::uint8_t volume) {
    ModSampleFields& sample = song.Fields.Samples[index];
    PutModText(sample.Name, name);
    // Must come before the body is moved away below. The header counts words, so 2400 bytes give
    // 1200; an odd last byte would not be counted.
    sample.LengthWords = static_cast<std::uint16_t>(body.size() / ModLayout::BytesPerWord);
    sample.Volume = volume;
    sample.LoopStartWords = loop_start;
    sample.LoopLengthWords = loop_length;
    // Grows the list only when needed, so filling a lower index later does not cut off higher
    // ones.
    song.Bodies.resize(std::max(song.Bodies.size(), index + 1));
    song.Bodies[index] = std::move(body);
}

// Lays the notes end to end from row 0. The rows must add up to no more than one pattern, and a
// name missing from Periods makes at() throw.
void PutLine(Song& song, std::size_t pattern, std::size_t channel, std::uint8_t instrument,
             const std::vector<Note>& notes, std::uint8_t volume) {
    std::size_t row = 0;
    for (const Note& note : notes) {
        ModCellFields cell{.Period = Periods.at(note.Name), .Instrument = instrument};
        // A cell has room for one effect, so a long note gives up its volume command and sounds at
        // the sample's own volume.
        if (note.Rows >= 8) {
            cell.Effect = Vibrato;  // a long note gets a gentle vibrato
            cell.Parameter = 0x34;
        } else {
            cell.Effect = SetVolume;
            cell.Parameter = volume;
        }
        song.Put(pattern, row, channel, cell);
        row += note.Rows;
    }
}

void PutDrums(Song& song, std::size_t pattern, std::size_t channel) {
    for (std::size_t row = 0; row < RowsPerPattern; row += 8) {
        // Hits on rows 0, 16, 32 and 48 are at volume 48, those halfway between at 24.
        const std::uint8_t volume = row % 16 == 0 ? 0x30 : 0x18;
        song.Put(pattern, row, channel,
                 {.Period = Periods.at("C-2"),
                  .Instrument = Drum,
                  .Effect = SetVolume,
                  .Parameter = volume});
    }
}

void Compose(Song& song) {
    PutModText(song.Fields.Title, "veldran demo");
    song.Fields.Signature = SignatureField(WrittenSignature(Channels));
    // The loop starts at word 496, byte 992, and runs 16 words, 32 bytes: exactly the last of the
    // 32 cycles.
    PutSample(song, 0, "lead: soft square", LeadBody(), 31 * 16, 16, 48);
    PutSample(song, 1, "bass: triangle", BassBody(), 0, 32, 64);
    PutSample(song, 2, "drum: noise", DrumBody(), 0, ModLayout::NoLoopWords, 40);

    const std::vector<Note> first = {{"E-2", 4}, {"E-2", 4}, {"F-2", 4}, {"G-2", 4}, {"G-2", 4},
                                     {"F-2", 4}, {"E-2", 4}, {"D-2", 4}, {"C-2", 4}, {"C-2", 4},
                                     {"D-2", 4}, {"E-2", 4}, {"E-2", 6}, {"D-2", 2}, {"D-2", 8}};
    // The second phrase differs only in its last three notes. They are replaced by index and still
    // fill 16 rows, so adding notes to the first phrase means moving these indexes.
    std::vector<Note> second = first;
    second[12] = {"D-2", 6};
    second[13] = {"C-2", 2};
    second[14] = {"C-2", 8};
    const std::vector<Note> bridge = {{"D-2", 4}, {"D-2", 4}, {"E-2", 4}, {"C-2", 4}, {"D-2", 4},
                                      {"E-2", 2}, {"F-2", 2}, {"E-2", 4}, {"C-2", 4}, {"D-2", 4},
                                      {"E-2", 2}, {"F-2", 2}, {"E-2", 4}, {"D-2", 4}, {"C-2", 4},
                                      {"D-2", 4}, {"G-1", 8}};
    const std::vector<Note> home = {{"C-1", 8}, {"G-1", 8}, {"C-1", 8}, {"G-1", 8},
                                    {"C-1", 8}, {"G-1", 8}, {"G-1", 8}, {"C-1", 8}};
    const std::vector<Note> away = {{"G-1", 8}, {"D-1", 8}, {"C-1", 8}, {"G-1", 8},
                                    {"G-1", 8}, {"C-1", 8}, {"G-1", 8}, {"G-1", 8}};

    const std::vector<std::vector<Note>> melodies = {first, second, bridge};
    const std::vector<std::vector<Note>> basses = {home, home, away};
    for (std::size_t pattern = 0; pattern < melodies.size(); ++pattern) {
        PutLine(song, pattern, 0, Lead, melodies[pattern], 0x38);
        PutLine(song, pattern, 1, Bass, basses[pattern], 0x30);
        PutDrums(song, pattern, 2);
    }
    // Placed in the channel without notes, because in another one it would overwrite the first
    // note's cell.
    song.Put(0, 0, 3, {.Effect = SetSpeed, .Parameter = 6});
    // Pattern 1 plays twice, which gives four positions from three stored patterns.
    const std::uint8_t orders[] = {0, 1, 2, 1};
    song.Fields.SongLength = std::size(orders);
    std::copy(std::begin(orders), std::end(orders), song.Fields.Orders.begin());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_demo OUTPUT.mod\n");
        return 1;
    }
    Song song;
    Compose(song);
    std::array<ByteView, ModLayout::SampleCount> bodies{};
    // Sample slots beyond the three composed keep their empty views.
    std::copy(song.Bodies.begin(), song.Bodies.end(), bodies.begin());
    ModImage image;
    // The bodies came from Signed, so they are passed as signed data.
    GatherModImage(song.Fields, song.Cells, bodies, BodySign::Signed, image);
    const TargetWrite written = WriteTargetFile(argv[1], image.File.View());
    if (!written.Written()) {
        // A failure without an error number is reported as refused.
        std::fprintf(stderr, "make_demo: cannot write %s: %s\n", argv[1],
                     written.Error != 0 ? ErrorText(written.Error).c_str() : "refused");
        return 1;
    }
    return 0;
}
