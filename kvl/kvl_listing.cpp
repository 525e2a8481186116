// SPDX-License-Identifier: MIT
#include "kvl/kvl_listing.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "kvl/cell_text.h"
#include "song/song_model.h"
#include "util/contract.h"
#include "util/counted_text.h"
#include "util/escaped_text.h"
#include "util/hex_text.h"

namespace {

// ListOrders heads each line with the index of its first position, so those heads run 0, 16, 32
// and so on.
constexpr std::size_t OrdersPerLine = 16;

// The sizes are compared before they are subtracted because both are unsigned: a text longer than
// the width would wrap to a huge count of spaces. Such a text comes out whole instead, and pushes
// the rest of its line to the right.
std::string RightAligned(const std::string& text, std::size_t width) {
    return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
}

std::string LeftAligned(const std::string& text, std::size_t width) {
    return text + std::string(width > text.size() ? width - text.size() : 0, ' ');
}

std::string Number(std::size_t value, std::size_t width) {
    return RightAligned(std::to_string(value), width);
}

// "00" to "63", under the heading "Row".
std::string RowNumber(std::size_t row) {
    // The leading space makes three characters, the width of "Row", so that the separators line up
    // under the heading: row 7 gives " 07" and row 12 gives " 12".
    return std::string(row < 10 ? " 0" : " ") + std::to_string(row);
}

std::string TwoHexDigits(unsigned value) {
    std::string text;
    AppendHex(text, value, 2);
    return text;
}

// Quoted, so that leading and trailing spaces show.
std::string Quoted(std::string_view bytes) {
    // The bytes are escaped before the quotes go on, so the two outer quotes never pass through
    // EscapedText themselves.
    std::string text = EscapedText(bytes);
    text.insert(text.begin(), '"');
    text.push_back('"');
    return text;
}

// Volume, loop points and slot word don't count: a slot that has nothing but those is left out of
// the table. An empty name gives npos just as one of spaces does.
bool SlotInUse(const KvlSample& sample) {
    const std::string_view name = sample.Name.View();
    return sample.Length != 0 || name.find_first_not_of(' ') != std::string_view::npos;
}

}  // namespace

void AddLine(std::string& listing, std::string_view line) {
    listing += line;
    listing += '\n';
}

void ListModuleHeader(std::string& listing, const KvlModule& module) {
    AddLine(listing, "Title:      " + Quoted(module.Title.View()));
    AddLine(listing, "Channels:   " + std::to_string(module.ChannelCount));
    AddLine(listing, "Patterns:   " + std::to_string(module.PatternCount) + " stored");
    AddLine(listing, "File size:  " + std::to_string(module.FileSize) + " bytes");
}

void ListOrders(std::string& listing, const KvlModule& module) {
    const auto& orders = module.Orders;
    // Without a marker, find gives end(), so positions becomes the whole length of the array and
    // the line says so. A marker in the first entry gives 0 positions, and the loop below adds no
    // lines.
    const auto end = std::find(orders.begin(), orders.end(), OrderEndMarker);
    const auto positions = static_cast<std::size_t>(end - orders.begin());
    AddLine(listing, "Order list: " + Plural(positions, "position", "positions") +
                         (end == orders.end() ? ", no end marker" : ""));
    for (std::size_t first = 0; first < positions; first += OrdersPerLine) {
        std::string line = Number(first, 5) + ":";
        // The smaller bound cuts the last line short: 20 positions make one line of 16 entries
        // headed 0 and one of 4 headed 16.
        for (std::size_t i = first; i < std::min(positions, first + OrdersPerLine); ++i) {
            // An entry is a byte, at most 255, so a width of 4 keeps at least one space between
            // neighbours.
            line += Number(orders[i], 4);
        }
        AddLine(listing, line);
    }
}

void ListSamples(std::string& listing, const KvlModule& module) {
    // What the conversions' summaries count as samples, those with a body, and the slots the
    // table lists, which a name alone puts in use.
    const auto used = std::count_if(module.Samples.begin(), module.Samples.end(), SlotInUse);
    // A length other than 0 is enough for SlotInUse, so this count is never above the number of
    // slots in use.
    const auto bodies = std::count_if(module.Samples.begin(), module.Samples.end(),
                                      [](const KvlSample& sample) { return sample.Length != 0; });
    AddLine(listing, "Samples: " + std::to_string(bodies) + " with a body, " +
                         Plural(static_cast<std::size_t>(used), "slot", "slots") +
                         " in use; slot and volume in hex, lengths in bytes");
    if (used == 0) {
        return;
    }
    // The heading and the rows below share their widths and must change together. Two spaces and
    // two digits fill "Slot", each number of width 12 ends under its heading, and six spaces and
    // two digits end under "Volume". A 32-bit value has at most 10 digits, so the columns can't
    // run into each other.
    AddLine(listing, "Slot      Length  Loop start    Loop end  Volume  Name");
    for (std::size_t slot = 0; slot < module.Samples.size(); ++slot) {
        const KvlSample& sample = module.Samples[slot];
        if (!SlotInUse(sample)) {
            continue;
        }
        // Slots are 1-based, as the instruments in the cells are.
        AddLine(listing, "  " + TwoHexDigits(static_cast<unsigned>(slot + 1)) +
                             Number(sample.Length, 12) + Number(sample.LoopStart, 12) +
                             Number(sample.LoopEnd, 12) + "      " + TwoHexDigits(sample.Volume) +
                             "  " + Quoted(sample.Name.View()));
    }
}

void ListCellLegend(std::string& listing) {
    AddLine(listing,
            "Cells: note, instrument (its sample slot), volume, effect and parameter, in hex; "
            "---, .., ... are empty");
    AddLine(listing, EffectLegend());
}

// The module's Patterns must already be set, and the pattern must be a stored one, since Cell
// works out an offset without checking it.
void ListPattern(std::string& listing, const KvlModule& module, std::size_t pattern) {
    constexpr std::string_view Separator = " | ";
    AddLine(listing, "Pattern " + std::to_string(pattern));
    std::string heading = "Row";
    for (std::size_t channel = 0; channel < module.ChannelCount; ++channel) {
        const std::string label = "Channel " + std::to_string(channel + 1);
        heading += Separator;
        // The last label isn't padded, so that the heading line has no trailing spaces.
        heading += channel + 1 < module.ChannelCount ? LeftAligned(label, CellTextWidth) : label;
    }
    AddLine(listing, heading);
    for (std::size_t row = 0; row < RowsPerPattern; ++row) {
        listing += RowNumber(row);
        for (std::size_t channel = 0; channel < module.ChannelCount; ++channel) {
            listing += Separator;
            AppendCellText(listing, module.Cell(pattern, row, channel));
        }
        listing += '\n';
    }
}

// The pattern argument counts for OnePattern alone. The other two parts share the header, order
// list and sample table, and NoPatterns stops before the legend. The blank lines between sections
// are added here, not by the sections.
std::string ListKvlModule(const KvlModule& module, ListingPart part, std::size_t pattern) {
    std::string listing;
    if (part == ListingPart::OnePattern) {
        // A sound module stores at least one pattern, so the default of 0 always passes for one.
        VELDRAN_EXPECTS(pattern < module.PatternCount);
        ListCellLegend(listing);
        AddLine(listing, "");
        ListPattern(listing, module, pattern);
        return listing;
    }
    ListModuleHeader(listing, module);
    AddLine(listing, "");
    ListOrders(listing, module);
    AddLine(listing, "");
    ListSamples(listing, module);
    if (part == ListingPart::NoPatterns) {
        return listing;
    }
    AddLine(listing, "");
    ListCellLegend(listing);
    // Patterns come in stored order, whether or not the order list names them.
    for (std::size_t stored = 0; stored < module.PatternCount; ++stored) {
        AddLine(listing, "");
        ListPattern(listing, module, stored);
    }
    return listing;
}
