// SPDX-License-Identifier: MIT
// The listing of a sound KVL module, one section at a time: stable and column-aligned, so that
// two listings compare well with diff. A listing is built whole in memory and written at once,
// so that even 64 patterns cost one system call rather than one per line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "kvl/kvl_reader.h"
#include "util/shared_entry.h"

// What a program says when a listing's memory cannot be had, before the file's name.
inline constexpr std::string_view ListingMemory = "not enough memory to list";

// Which parts a listing shows.
enum class ListingPart : std::uint8_t {
    Everything,
    NoPatterns,  // the header, the order list and the sample table
    OnePattern,  // the legend of the cells and one stored pattern
};

// The listing of `module`, whose Patterns view its stored patterns: the parts asked for, and for
// OnePattern the stored pattern `pattern`, which must be one of them.
VELDRAN_SHARED_ENTRY std::string ListKvlModule(const KvlModule& module, ListingPart part,
                                               std::size_t pattern = 0);

// The sections a listing is made of. Each adds whole lines, each ended by '\n', to `listing`.

void AddLine(std::string& listing, std::string_view line);

// Title, channel count, stored pattern count and file size.
void ListModuleHeader(std::string& listing, const KvlModule& module);

// The order list up to its end marker, or all of it when it has none.
void ListOrders(std::string& listing, const KvlModule& module);

// One line per slot with a name other than spaces or a length other than 0.
void ListSamples(std::string& listing, const KvlModule& module);

// What the fields of a cell and the effect codes mean.
void ListCellLegend(std::string& listing);

// The 64 rows of stored pattern `pattern`, one cell per channel.
void ListPattern(std::string& listing, const KvlModule& module, std::size_t pattern);
