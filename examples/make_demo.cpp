// Writes the demo module: a short arrangement of a public-domain melody (the "Ode to Joy"
// theme) for lead, bass and drum, with all three instruments synthesised here.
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

#include "tests/support/mod_builder.h"

namespace {

// Standard tracker periods of octaves 1 to 3 (C-1 is 856).
const std::map<std::string, std::uint16_t> Periods = {
    {"C-1", 856}, {"D-1", 762}, {"E-1", 678}, {"F-1", 640}, {"G-1", 570}, {"A-1", 508},
    {"B-1", 480}, {"C-2", 428}, {"D-2", 381}, {"E-2", 339}, {"F-2", 320}, {"G-2", 285},
    {"A-2", 254}, {"B-2", 226}, {"C-3", 214}, {"D-3", 190}, {"E-3", 170}, {"G-3", 143},
};

constexpr std::uint8_t Lead = 1;
constexpr std::uint8_t Bass = 2;
constexpr std::uint8_t Drum = 3;
constexpr std::uint8_t SetVolume = 0xC;
constexpr std::uint8_t Vibrato = 0x4;
constexpr std::uint8_t SetSpeed = 0xF;

struct Note {
    std::string Name;
    std::size_t Rows;
};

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
        body.push_back(Signed(position < 0.5 ? 4 * position - 1 : 3 - 4 * position));
    }
    return body;
}

// A noise burst that dies away; played once.
std::vector<std::uint8_t> DrumBody() {
    constexpr std::size_t Length = 2400;
    std::uint32_t noise = 0x1234567;
    std::vector<std::uint8_t> body;
    for (std::size_t i = 0; i < Length; ++i) {
        noise = noise * 1664525u + 1013904223u;
        const double white = static_cast<double>(noise >> 8 & 0xFFFF) / 32768.0 - 1.0;
        const double thump = std::sin(2 * std::numbers::pi * static_cast<double>(i) / 40.0);
        const double decay = std::exp(-static_cast<double>(i) / 400.0);
        body.push_back(Signed(decay * (0.6 * white + 0.5 * thump)));
    }
    return body;
}

void PutLine(ModBuilder& module, std::size_t pattern, std::size_t channel, std::uint8_t instrument,
             const std::vector<Note>& notes, std::uint8_t volume) {
    std::size_t row = 0;
    for (const Note& note : notes) {
        ModCell cell{.Period = Periods.at(note.Name), .Instrument = instrument};
        if (note.Rows >= 8) {
            cell.Effect = Vibrato;  // a long note gets a gentle vibrato
            cell.Parameter = 0x34;
        } else {
            cell.Effect = SetVolume;
            cell.Parameter = volume;
        }
        module.SetCell(pattern, row, channel, cell);
        row += note.Rows;
    }
}

void PutDrums(ModBuilder& module, std::size_t pattern, std::size_t channel) {
    for (std::size_t row = 0; row < ModBuilder::Rows; row += 8) {
        const std::uint8_t volume = row % 16 == 0 ? 0x30 : 0x18;
        module.SetCell(pattern, row, channel,
                       {.Period = Periods.at("C-2"),
                        .Instrument = Drum,
                        .Effect = SetVolume,
                        .Parameter = volume});
    }
}

ModBuilder Compose() {
    ModBuilder module(4);
    module.Title = "veldran demo";
    module.SetSample(0, "lead: soft square", LeadBody());
    module.Samples[0].LoopStartWords = 31 * 16;
    module.Samples[0].LoopLengthWords = 16;
    module.Samples[0].Volume = 48;
    module.SetSample(1, "bass: triangle", BassBody());
    module.Samples[1].LoopStartWords = 0;
    module.Samples[1].LoopLengthWords = 32;
    module.SetSample(2, "drum: noise", DrumBody());
    module.Samples[2].Volume = 40;

    const std::vector<Note> first = {{"E-2", 4}, {"E-2", 4}, {"F-2", 4}, {"G-2", 4}, {"G-2", 4},
                                     {"F-2", 4}, {"E-2", 4}, {"D-2", 4}, {"C-2", 4}, {"C-2", 4},
                                     {"D-2", 4}, {"E-2", 4}, {"E-2", 6}, {"D-2", 2}, {"D-2", 8}};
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
        PutLine(module, pattern, 0, Lead, melodies[pattern], 0x38);
        PutLine(module, pattern, 1, Bass, basses[pattern], 0x30);
        PutDrums(module, pattern, 2);
    }
    module.SetCell(0, 0, 3, {.Effect = SetSpeed, .Parameter = 6});
    module.SetOrders({0, 1, 2, 1});
    return module;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_demo OUTPUT.mod\n");
        return 1;
    }
    if (!SaveModule(argv[1], Compose().Build())) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
