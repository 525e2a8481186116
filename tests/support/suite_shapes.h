// The shapes of MOD module that the suites build, gathered for the laws of the round trip: every
// period, every effect with every parameter and every instrument, with 4, 6 and 8 channels;
// every loop shape; order lists with song lengths from 0 to 255 and entries after the song;
// trailing empty patterns; the fullest store; files cut short; the demo.
#pragma once

#include <string>
#include <vector>

#include "tests/support/test_files.h"

struct NamedModule {
    std::string Name;
    Bytes Module;
};

std::vector<NamedModule> SuiteShapes();
