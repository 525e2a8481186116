// SPDX-License-Identifier: MIT
// The rules of one cell, both ways, written out by the tests on their own: the KVL format's 60
// periods, the KVL code of each MOD effect, and the cell that each way makes of a cell. The
// project's translation is built from tables of its own; a wrong entry there cannot hide behind
// the same wrong entry here.
#pragma once

#include <array>
#include <cstdint>

#include "tests/support/kvl_builder.h"
#include "tests/support/mod_builder.h"

inline constexpr std::array<std::uint16_t, 60> TablePeriods = {
    1712, 1616, 1525, 1440, 1359, 1283, 1211, 1143, 1078, 1018, 961, 907,  //
    856,  808,  763,  720,  679,  641,  605,  571,  539,  509,  480, 453,  //
    428,  404,  381,  360,  340,  321,  303,  286,  270,  254,  240, 229,  //
    214,  202,  191,  180,  170,  160,  151,  143,  135,  127,  120, 113,  //
    107,  101,  95,   90,   85,   80,   76,   71,   67,   64,   60,  57,
};

// The periods that MOD trackers write for the 60 notes at finetune 0, and the way back with them:
// the classic tracker's three octaves (rows 1 to 3), and the octaves above and below as the
// trackers that go beyond it have them, twice and half those periods, halves rounded down.
inline constexpr std::array<std::uint16_t, 60> TrackerPeriods = {
    1712, 1616, 1524, 1440, 1356, 1280, 1208, 1140, 1076, 1016, 960, 906,  //
    856,  808,  762,  720,  678,  640,  604,  570,  538,  508,  480, 453,  //
    428,  404,  381,  360,  339,  320,  302,  285,  269,  254,  240, 226,  //
    214,  202,  190,  180,  170,  160,  151,  143,  135,  127,  120, 113,  //
    107,  101,  95,   90,   85,   80,   75,   71,   67,   63,   60,  56,
};

// What each MOD effect number becomes in a KVL cell.
struct EffectRule {
    std::uint8_t Code;    // 15: no effect
    bool KeepsParameter;  // otherwise the parameter is 255, or 0 for a pattern break
};

inline constexpr std::array<EffectRule, 16> EffectRules = {{
    {6, true},    // 0 arpeggio (with parameter 0: no effect at all)
    {4, true},    // 1 portamento up
    {3, true},    // 2 portamento down
    {13, true},   // 3 tone portamento
    {1, true},    // 4 vibrato
    {7, true},    // 5 tone portamento and volume slide
    {8, true},    // 6 vibrato and volume slide
    {10, true},   // 7 tremolo
    {15, false},  // 8 panning: dropped
    {14, true},   // 9 sample offset
    {11, true},   // 10 volume slide
    {9, true},    // 11 position jump
    {15, false},  // 12 set volume: into the volume field
    {2, false},   // 13 pattern break, always to row 0
    {15, false},  // 14 extended commands: dropped
    {0, true},    // 15 set speed
}};

// The note of a period by the walk over the table: at every index whose period is still at least
// the source period, that index becomes the note, so the last such index wins. 63 for none.
std::uint8_t NoteOfPeriod(std::uint16_t period);

// The KVL cell of a MOD cell.
KvlCell ExpectedKvlCell(const ModCell& mod);

// The MOD cell of a KVL cell: the note's period in TrackerPeriods, the instrument one-based, the
// code's MOD effect with its parameter, or else a volume as set volume (at most 64).
ModCell ExpectedModCell(const KvlCell& kvl);
