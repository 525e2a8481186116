// SPDX-License-Identifier: MIT
// The shapes of MOD module that the suites build: every period, every effect with every
// parameter and every instrument, with 4, 6 and 8 channels; every loop shape; order lists with
// song lengths from 0 to 255 and entries after the song; trailing empty patterns; the fullest
// store; files cut short; the demo. The oracle's tests check each against libxmp, and the laws
// of the round trip run over all of them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/cell_rules.h"
#include "tests/support/mod_builder.h"
#include "tests/support/test_files.h"

// Fills cells one after the other, channel by channel, row by row, pattern by pattern, and
// names every pattern it used in the order list.
struct CellWriter {
    ModBuilder& Module;
    std::size_t Next = 0;

    void Put(const ModCell& cell);
};

ModBuilder EveryPeriodModule(std::size_t channels);  // 1 to 4095
// The table's periods and the finetuned ones between them (finetune -8 to 7).
ModBuilder FinetunedPeriodsModule(std::size_t channels);
// Every effect with every parameter, every other one with a note.
ModBuilder EveryEffectModule(std::size_t channels, const std::string& signature);
// Instruments 0 to 255 with notes in one pattern, and without in the next.
ModBuilder EveryInstrumentModule(std::size_t channels);
// Loops inside, at and beyond the end, cut at the end (to two bytes, too), of one word and of
// none, in empty samples and in the longest one.
ModBuilder SampleShapesModule();
// Volumes above 64 and finetune bytes above 15, which libxmp refuses.
ModBuilder OutOfRangeHeadersModule();
// Four patterns, with all 128 order entries set, after the song too.
ModBuilder SongLengthModule(std::uint8_t song_length);
// Patterns 0 and 2 hold notes; 1 is empty; 3 holds only effects KVL drops; 4 and 5 are empty;
// the order list names all six.
ModBuilder TrailingPatternsModule();
// Two samples, the first looped, whose file the tests cut short.
ModBuilder CutShortModule();
// A song of 20 positions that restarts at position 14, with text after a NUL byte in its title
// and in three sample names, one of an empty slot; nothing else that a KVL module loses.
ModBuilder TextsAndRestartModule();

struct NamedModule {
    std::string Name;
    Bytes Module;
};

std::vector<NamedModule> SuiteShapes();
