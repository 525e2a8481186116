// The report of a verbose conversion: a summary line, then one line for each kind of loss the
// song has, none for the others.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cli/report_text.h"
#include "mod/mod_losses.h"

// "3 of 4 patterns stored": the patterns read, and those of them that the KVL module stores.
std::string PatternsStored(std::size_t read, std::size_t stored);

std::vector<std::string> ReportLines(const ConversionSummary& summary, const ModToKvlLosses& tally);
