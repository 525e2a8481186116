// The report of a verbose kvl2mod run: a summary line, then one line for each kind of loss the
// song has on its way into a MOD module, none for the others.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cli/report_text.h"
#include "mod/mod_fit.h"

// The summary's Patterns are those written into the MOD module ("3 patterns").
std::vector<std::string> Kvl2ModReportLines(const ConversionSummary& summary,
                                            std::size_t unfixed_header_bytes,
                                            const KvlToModLosses& losses);
