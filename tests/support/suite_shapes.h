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

#include "tests/support/mod_builder.h"
#include "tests/support/test_files.h"

// The KVL format's 60 periods, written out by the tests on their own, so that a wrong entry in
// the project's table cannot hide behind the same wrong entry.
inline constexpr std::array<std::uint16_t, 60> TablePeriods = {
    1712, 1616, 1525, 1440, 1359, 1283, 1211, 1143, 1078, 1018, 961, 907,  //
    856,  808,  763,  720,  679,  641,  605,  571,  539,  509,  480, 453,  //
    428,  404,  381,  360,  340,  321,  303,  286,  270,  254,  240, 229,  //
    214,  202,  191,  180,  170,  160,  151,  143,  135,  127,  120, 113,  //
    107,  101,  95,   90,   85,   80,   76,   71,   67,   64,   60,  57,
};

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

struct NamedModule {
    std::string Name;
    Bytes Module;
};

std::vector<NamedModule> SuiteShapes();
