// The pieces the programs' verbose reports are made of: counted nouns, one indented line per kind
// of loss, and the whole report as one text for one write.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// "1 sample", "2 samples".
std::string Plural(std::size_t count, std::string_view one, std::string_view many);

// Adds "  N <one or many><detail>" to `lines`, unless `count` is 0.
void AddLossLine(std::vector<std::string>& lines, std::size_t count, std::string_view one,
                 std::string_view many, std::string_view detail = {});

// The lines, each ended by '\n', so that a report goes out with one write and runs side by side
// on one console keep their lines together.
std::string JoinLines(const std::vector<std::string>& lines);
