// The report of a verbose kvl2mod run: a summary line, then one line for each kind of loss the
// song has on its way into a MOD module, none for the others.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "mod/mod_fit.h"

struct Kvl2ModSummary {
    std::string_view Source;  // as shown: names already made safe to print
    std::string_view Target;
    std::uint16_t Channels = 0;
    std::size_t Patterns = 0;  // written into the MOD module
    std::size_t Samples = 0;   // slots with a non-zero length
    std::uint64_t Bytes = 0;   // the target's size
};

std::vector<std::string> Kvl2ModReportLines(const Kvl2ModSummary& summary,
                                            std::size_t unfixed_header_bytes,
                                            const ModFitLosses& losses);
