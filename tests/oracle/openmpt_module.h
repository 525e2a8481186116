// SPDX-License-Identifier: MIT
// A MOD file as libopenmpt reads it and plays it, copied out of libopenmpt into plain values so
// that the oracle compares against data it owns. libopenmpt gives no access to sample bytes:
// what it makes of them is heard in its renders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// One pattern cell in libopenmpt's terms: note 0 is none, otherwise 1 + semitones above its
// lowest C; instrument 0 is none; the effect is libopenmpt's own command number, not MOD's.
struct OpenmptCell {
    std::uint8_t Note = 0;
    std::uint8_t Instrument = 0;
    std::uint8_t VolumeEffect = 0;  // libopenmpt's volume column; a MOD file has none
    std::uint8_t Volume = 0;
    std::uint8_t Effect = 0;
    std::uint8_t Parameter = 0;

    friend bool operator==(const OpenmptCell&, const OpenmptCell&) = default;
};

struct OpenmptModule {
    std::size_t Channels = 0;
    std::size_t Patterns = 0;
    std::vector<std::size_t> PatternRows;
    std::vector<int> Orders;  // the pattern of each position the song plays
    std::string Title;        // as libopenmpt shows it: UTF-8, trailing spaces cut
    std::vector<std::string> SampleNames;
    std::string Tracker;             // the tracker libopenmpt takes the module for
    std::vector<OpenmptCell> Cells;  // pattern by pattern, row by row, channel by channel

    const OpenmptCell& Cell(std::size_t pattern, std::size_t row, std::size_t channel) const;
};

struct OpenmptLoad {
    std::optional<OpenmptModule> Module;
    std::string Error;  // why libopenmpt refused the bytes, when it did
};

OpenmptLoad LoadWithOpenmpt(std::span<const std::uint8_t> bytes);

// How libopenmpt's renders are made, so that two of them can be compared sample for sample: its
// default dither is random, and what it mixes depends on the size of each read by one step in a
// few thousand values, so dither is off and every read is of the same size.
inline constexpr int OpenmptRate = 44100;  // stereo, 16-bit
inline constexpr std::size_t OpenmptReadFrames = 1024;
// No song is played longer than this, whatever it does.
inline constexpr std::size_t OpenmptMaxFrames = std::size_t{OpenmptRate} * 60 * 60;

// The sound libopenmpt makes of a module: the song once through, and with `passes` 2 once more
// from where it restarts, to its end.
struct OpenmptRender {
    std::vector<std::int16_t> Pcm;  // left and right, frame by frame
    std::size_t Frames = 0;
    std::string Error;  // why libopenmpt did not play it, when it did not
};

OpenmptRender RenderWithOpenmpt(std::span<const std::uint8_t> bytes, int passes);

// Two modules rendered side by side, compared frame by frame without keeping either sound.
struct OpenmptRenderComparison {
    std::size_t Frames = 0;  // frames alike: the whole render when the two agree
    // The first frame where they differ, also where one of them has ended and the other not.
    std::optional<std::size_t> FirstDiffering;
    std::string Error;  // why libopenmpt did not play one of them, when it did not

    bool Identical() const { return Error.empty() && !FirstDiffering; }
};

OpenmptRenderComparison CompareOpenmptRenders(std::span<const std::uint8_t> first,
                                              std::span<const std::uint8_t> second, int passes);
