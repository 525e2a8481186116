// SPDX-License-Identifier: MIT
// The second oracle: what libopenmpt, the other independent and widely used MOD reader, reads
// and plays of a MOD file, held against the project's conversions. One way, its reading of the
// source against the KVL module; the round trip, its reading and its render of the source
// against those of kvl2mod's MOD module of that KVL module, where every difference it hears must
// be a loss that veldran -v names, with its count. libopenmpt looks at what libxmp does not (the
// names and the title, the restart position, the whole song as it plays), so the two readers
// check different things.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "convert/conversion.h"
#include "tests/oracle/oracle_report.h"

// What libopenmpt makes of a MOD file's bytes, each shown by a fixture in openmpt_test.cpp. The
// comparison rests on these and on nothing else that it does not read from libopenmpt itself.
namespace OpenmptReading {

// Notes: period 1712, KVL note 0, is this number; every period takes its nearest note, also
// beyond the KVL table's ends, but 0 and 4095 are no note.
inline constexpr int NoteOffset = 37;
inline constexpr std::uint16_t NoNotePeriod = 4095;
// Instruments: the low five bits of the cell's eight.
inline constexpr std::uint8_t InstrumentBits = 0x1F;

// libopenmpt's own effect numbers for those a MOD cell holds.
enum Command : std::uint8_t {
    NoCommand = 0,
    ArpeggioCommand = 1,  // MOD effects 0 to 13 are these numbers less one
    PatternBreakCommand = 14,
    SpeedCommand = 16,
    TempoCommand = 17,
    ExtendedCommand = 19,
    S3mExtendedCommand = 20,
};

struct Effect {
    std::uint8_t Command = NoCommand;
    std::uint8_t Parameter = 0;

    friend bool operator==(const Effect&, const Effect&) = default;
};

// The effect libopenmpt shows for a MOD cell's effect and parameter: 000 as none, a pattern
// break's row (written as two decimal digits) as a number, Fxx as speed below 0x20 and as tempo
// from it. In a Startrekker module (signature "FLT4") Exx is none and F20 to FFF are speed 31,
// as that tracker plays them.
Effect EffectOf(std::uint8_t effect, std::uint8_t parameter, bool startrekker);

// Whether libopenmpt may show `shown` for a MOD cell's effect and parameter: what EffectOf says,
// or what two of its guesses about the tracker make of parameters that the KVL module does not
// keep. In a 4-channel module that uses nothing NoiseTracker lacks, every pattern break goes to
// row 0, as in that tracker; in one whose panning effects all lie in 800 to 88F or are 8A4, with
// one below 880, a panning of 7 bits is doubled to 8, and 8A4 becomes surround.
bool MayShow(const Effect& shown, std::uint8_t effect, std::uint8_t parameter, bool startrekker);

// The positions of the song: the song length, but a song length of 0 or above 128 plays all 128
// order entries.
std::size_t Positions(std::uint8_t song_length);

// Where the song goes on after its end: the restart byte when it names one of the song's
// positions other than the first, else 0. libopenmpt takes 127, which trackers write for none,
// for position 127 in a song of 128 positions.
std::size_t Restart(std::uint8_t restart_byte, std::uint8_t song_length);

}  // namespace OpenmptReading

// Converts `source` in process and compares libopenmpt's reading of it with the KVL module.
OracleReport CheckModuleWithOpenmpt(std::string_view name, std::span<const std::uint8_t> source);

// The comparison alone, of a KVL file said to be the conversion of `source`: every cell, the
// order list and the texts.
OracleReport CompareWithOpenmpt(std::string_view name, std::span<const std::uint8_t> source,
                                std::span<const std::uint8_t> kvl);

// The round trip in process, as CheckRoundTrip takes it, compared through libopenmpt.
OracleReport CheckRoundTripWithOpenmpt(std::string_view name, std::span<const std::uint8_t> source);

// The comparison alone, of `back` said to be kvl2mod's MOD module of the conversion of `source`,
// whose losses the report of veldran -v names as `named`: every cell, the order list, the texts
// and the restart position; and, when `named` holds nothing that changes the sound, libopenmpt's
// renders of both, once through and, where either restarts inside the song, once more from
// there.
OracleReport CompareRoundTripWithOpenmpt(std::string_view name,
                                         std::span<const std::uint8_t> source,
                                         std::span<const std::uint8_t> back,
                                         const std::vector<LossItem>& named);
