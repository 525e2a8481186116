// SPDX-License-Identifier: MIT
// A verbose run's report as the programs print it: the summary line with the names, then one
// indented line for each kind of loss, as one text for one write.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "convert/conversion.h"

// "song.mod -> song.KVL: 4 channels, 3 of 3 patterns stored, 3 samples, 9757 bytes", then
// "  3 panning effects (8xx) dropped" and the like. The names are as shown: already made safe to
// print.
std::string ReportText(std::string_view source, std::string_view target,
                       const ConversionReport& report);

// The lines, each ended by '\n', so that a report goes out with one write and runs side by side
// on one console keep their lines together.
std::string JoinLines(const std::vector<std::string>& lines);
