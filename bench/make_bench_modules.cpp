// SPDX-License-Identifier: MIT
// Writes the modules the benchmark measures into a folder, one file per size:
//
//   make_bench_modules FOLDER
//
// Every pattern is filled the way a tracked song is (notes on most rows, a mix of effects),
// so that the cell translation does its full work, and every sample holds a waveform. The
// modules are made with the project's own MOD image and written with its own target writer.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "host/target_file.h"
#include "mod/cell_translation.h"
#include "mod/mod_image.h"
#include "mod/source_layout.h"
#include "util/byte_order.h"

namespace {

struct BenchModule {
    const char* Name;
    std::size_t Channels;
    std::size_t Patterns;
    std::size_t Samples;
    std::size_t SampleBytes;  // even
};

// The largest body a sample header can describe: 65,535 words.
constexpr std::size_t LargestSampleBytes = 131070;

constexpr BenchModule Modules[] = {
    {"tiny", 4, 1, 0, 0},
    {"typical", 4, 24, 15, 11700},
    {"six-channel", 6, 42, 31, 32768},
    {"eight-channel", 8, 32, 31, 32768},
    {"largest", 4, 64, 31, LargestSampleBytes},
};

constexpr std::uint16_t Periods[] = {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
                                     428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
                                     214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};
// Effect and parameter pairs as songs use them: none, arpeggio, portamentos, vibrato, volume
// slide, set volume, pattern break, set speed, and the dropped panning and extended effects.
constexpr std::uint8_t Effects[][2] = {{0x0, 0x00}, {0x0, 0x00}, {0x0, 0x37}, {0x1, 0x04},
                                       {0x2, 0x04}, {0x3, 0x10}, {0x4, 0x34}, {0xA, 0x02},
                                       {0xC, 0x30}, {0xC, 0x40}, {0x8, 0x80}, {0xE, 0x91},
                                       {0xF, 0x06}, {0x0, 0x00}, {0xB, 0x00}, {0xD, 0x00}};

// A small deterministic generator, so that every run measures the same bytes.
struct Noise {
    std::uint32_t State = 0x2545F491;

    std::uint32_t Next() {
        State = State * 1664525u + 1013904223u;
        return State >> 8;
    }
};

ModCellFields SomeCell(Noise& noise, std::size_t samples) {
    ModCellFields cell;
    const std::uint32_t roll = noise.Next();
    if (roll % 4 != 0) {  // three rows in four play a note
        cell.Period = Periods[roll / 4 % std::size(Periods)];
        cell.Instrument = static_cast<std::uint8_t>(samples == 0 ? 0 : 1 + roll / 256 % samples);
    }
    const auto& effect = Effects[noise.Next() % std::size(Effects)];
    cell.Effect = effect[0];
    cell.Parameter = effect[1];
    return cell;
}

// A decaying saw wave with a little noise on it, as signed bytes.
std::vector<std::uint8_t> SomeBody(Noise& noise, std::size_t bytes, std::size_t index) {
    std::vector<std::uint8_t> body(bytes);
    const std::size_t cycle = 32 + 8 * index;
    for (std::size_t i = 0; i < bytes; ++i) {
        const int saw = static_cast<int>(i % cycle * 200 / cycle) - 100;
        const int level = saw * static_cast<int>(bytes - i) / static_cast<int>(bytes);
        body[i] = static_cast<std::uint8_t>(level + static_cast<int>(noise.Next() % 16) - 8);
    }
    return body;
}

// The module's patterns and bodies, and the image of the whole file that points into them.
struct Module {
    std::vector<std::uint8_t> Cells;
    std::vector<std::vector<std::uint8_t>> Bodies;
    ModImage Image;
};

void Compose(const BenchModule& shape, Module& module) {
    Noise noise;
    ModHeaderFields fields;
    PutModText(fields.Title, std::string("bench ") + shape.Name);
    fields.Signature = SignatureField(WrittenSignature(static_cast<std::uint16_t>(shape.Channels)));
    module.Cells.resize(shape.Patterns * PatternBytes(shape.Channels));
    for (std::size_t pattern = 0; pattern < shape.Patterns; ++pattern) {
        for (std::size_t row = 0; row < RowsPerPattern; ++row) {
            for (std::size_t channel = 0; channel < shape.Channels; ++channel) {
                PutBigLong(module.Cells.data() + CellOffset(shape.Channels, pattern, row, channel),
                           JoinModCell(SomeCell(noise, shape.Samples)));
            }
        }
    }
    std::array<ByteView, ModLayout::SampleCount> bodies{};
    for (std::size_t i = 0; i < shape.Samples; ++i) {
        module.Bodies.push_back(SomeBody(noise, shape.SampleBytes, i));
        bodies[i] = module.Bodies.back();
        ModSampleFields& sample = fields.Samples[i];
        PutModText(sample.Name, "sample " + std::to_string(i + 1));
        sample.LengthWords = static_cast<std::uint16_t>(shape.SampleBytes / 2);
        sample.LoopStartWords = static_cast<std::uint16_t>(shape.SampleBytes / 4);
        sample.LoopLengthWords = static_cast<std::uint16_t>(shape.SampleBytes / 4);
    }
    fields.SongLength = static_cast<std::uint8_t>(shape.Patterns);
    for (std::size_t pattern = 0; pattern < shape.Patterns; ++pattern) {
        fields.Orders[pattern] = static_cast<std::uint8_t>(pattern);
    }
    GatherModImage(fields, module.Cells, bodies, BodySign::Signed, module.Image);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_bench_modules FOLDER\n");
        return 1;
    }
    for (const BenchModule& shape : Modules) {
        const std::string name = std::string(argv[1]) + "/" + shape.Name + ".mod";
        Module module;
        Compose(shape, module);
        const TargetWrite written = WriteTargetFile(name, module.Image.File.View());
        if (!written.Written()) {
            std::fprintf(stderr, "make_bench_modules: cannot write %s: %s\n", name.c_str(),
                         written.Error != 0 ? ErrorText(written.Error).c_str() : "refused");
            return 1;
        }
    }
    return 0;
}
