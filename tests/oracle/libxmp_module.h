// SPDX-License-Identifier: MIT
// A MOD file as libxmp reads it, copied out of libxmp into plain values so that the oracle
// compares against data it owns. Only the parts a MOD file can carry are kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// One pattern cell in libxmp's terms: note 0 is none, otherwise 1 + semitones above its
// lowest C; instrument 0 is none; effect and parameter in the MOD numbering.
struct LibxmpCell {
    std::uint8_t Note = 0;
    std::uint8_t Instrument = 0;
    std::uint8_t Volume = 0;  // libxmp's volume column; a MOD file has none
    std::uint8_t Effect = 0;
    std::uint8_t Parameter = 0;
    std::uint8_t SecondEffect = 0;  // libxmp's second effect column; a MOD file has none
    std::uint8_t SecondParameter = 0;
};

struct LibxmpSample {
    std::size_t Length = 0;  // bytes
    std::size_t LoopStart = 0;
    std::size_t LoopEnd = 0;
    bool Looped = false;
    std::optional<int> Volume;  // of the instrument that plays it, when there is one
    std::optional<std::vector<std::int8_t>> Data;  // none when libxmp holds no data for it
};

struct LibxmpModule {
    std::size_t Channels = 0;
    std::size_t Patterns = 0;
    std::size_t SongLength = 0;
    std::vector<std::uint8_t> Orders;  // all 256 of libxmp's order entries
    std::vector<std::size_t> PatternRows;
    std::vector<LibxmpCell> Cells;  // pattern by pattern, row by row, channel by channel
    std::vector<LibxmpSample> Samples;

    const LibxmpCell& Cell(std::size_t pattern, std::size_t row, std::size_t channel) const;
};

struct LibxmpLoad {
    std::optional<LibxmpModule> Module;
    std::string Error;  // why libxmp refused the bytes, when it did
};

LibxmpLoad LoadWithLibxmp(std::span<const std::uint8_t> bytes);

// The sound that libxmp's own player makes of a module, frame by frame, until the song ends or
// comes round to a position it played, or `max_frames` frames: 16-bit mono at 8,000 Hz, with
// libxmp's default mixing otherwise.
struct LibxmpRender {
    std::vector<std::int16_t> Pcm;
    std::size_t Frames = 0;
    std::string Error;  // why libxmp did not play it, when it did not
};

LibxmpRender RenderWithLibxmp(std::span<const std::uint8_t> bytes, std::size_t max_frames);

// Two modules played side by side by libxmp's player, LibxmpRenderRate stereo 16-bit with its
// default mixing otherwise, compared frame by frame until either song ends or comes round to a
// position it played, without keeping either sound. libxmp takes some details of a module for signs
// of the tracker that made it and plays that tracker's quirks: when it takes the two for different
// trackers' modules, they are not compared and Trackers says which.
inline constexpr int LibxmpRenderRate = 44100;

struct LibxmpRenderComparison {
    std::size_t Frames = 0;  // samples of both channels alike: the whole render when they agree
    std::optional<std::size_t> FirstDiffering;  // in frames of the output, at 44,100 a second
    std::string Trackers;  // "X, Y" when libxmp takes the first for X's module, the second for Y's
    std::string Error;     // why libxmp did not play one of them, when it did not
};

LibxmpRenderComparison CompareLibxmpRenders(std::span<const std::uint8_t> first,
                                            std::span<const std::uint8_t> second);
