// Writes the fuzz target's seed corpus, so that no binary seed is kept in the repository: small
// modules of 4, 6 and 8 channels, with and without samples, whole and cut short.
//
//   make_seeds DIRECTORY

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/mod_builder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t Patterns = 3;
constexpr std::uint16_t Periods[] = {856, 428, 214, 113, 1712, 57, 320, 1000};

// A song whose cells run through every source effect, several periods and instruments.
ModBuilder Song(std::size_t channels, bool with_samples) {
    ModBuilder module(channels);
    module.Title = "seed";
    module.SetOrders({0, 1, 2, 1});
    std::size_t k = 0;
    for (std::size_t pattern = 0; pattern < Patterns; ++pattern) {
        for (std::size_t row = 0; row < ModBuilder::Rows; row += 4) {
            const std::size_t channel = k % channels;
            module.SetCell(pattern, row, channel,
                           {.Period = Periods[k % std::size(Periods)],
                            .Instrument = static_cast<std::uint8_t>(k % 33),
                            .Effect = static_cast<std::uint8_t>(k % 16),
                            .Parameter = static_cast<std::uint8_t>(k * 37)});
            ++k;
        }
    }
    if (with_samples) {
        module.SetSample(0, "short", Bytes(64, 0x7F));
        ModSample& looped = module.SetSample(1, "looped", Bytes(300, 0x80));
        looped.LoopStartWords = 20;
        looped.LoopLengthWords = 100;  // past the end
        module.SetSample(30, "last", Bytes(500, 0x01)).Volume = 70;
    }
    return module;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds DIRECTORY\n");
        return 1;
    }
    const std::filesystem::path directory = argv[1];
    std::filesystem::create_directories(directory);
    for (const std::size_t channels : {4, 6, 8}) {
        for (const bool with_samples : {false, true}) {
            const ModBuilder module = Song(channels, with_samples);
            const Bytes whole = module.Build();
            const std::string name =
                std::to_string(channels) + (with_samples ? "-samples" : "-no-samples");
            const std::size_t cut = with_samples
                                        ? module.BodiesOffset() + 100
                                        : module.BodiesOffset() - module.PatternBytes() / 2;
            if (!SaveModule(directory / (name + ".mod"), whole) ||
                !SaveModule(directory / (name + "-cut.mod"),
                            Bytes(whole.begin(), whole.begin() + cut))) {
                std::perror(argv[1]);
                return 1;
            }
        }
    }
    return 0;
}
