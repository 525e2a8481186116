// SPDX-License-Identifier: MIT
// The MOD writer: a song model as a 31-sample MOD module, the inverse of the MOD reader. Every
// song the MOD reader makes comes back as the same song; of any other, the writer keeps what a
// MOD module can hold, and makes the least change where it cannot (mod/mod_fit.h counts each).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "mod/mod_image.h"
#include "mod/mod_layout.h"
#include "song/song_model.h"

// The order list as a MOD module holds it.
struct ModOrders {
    std::uint8_t SongLength = 0;
    bool EndMarked = false;  // the model's list has an end marker, which gives the song length
    std::array<std::uint8_t, ModLayout::OrderCount> Entries{};
    std::size_t PatternsWritten = 0;  // the highest entry + 1
};

// The song length is the position of the first end marker, even above 128, and 128 without one.
// The 128 entries are the model's, except two kinds:
// - the entry at the end marker's own position, which the MOD reader overwrites with the marker,
//   so that the model no longer holds it: it is chosen so that a MOD reader reads every stored
//   pattern, that is 0 when another entry already names pattern `stored_patterns` - 1 or a
//   higher one, and that pattern otherwise;
// - an entry naming a pattern that a module of `channels` channels cannot hold (the end marker
//   after the song, say): 0.
ModOrders OrdersFor(const OrderList& orders, std::size_t channels, std::size_t stored_patterns);

// The sample header of a slot. The length is rounded up to whole words. The loop is moved as
// little as a MOD header needs: its start down and its end up to whole words, its end no further
// than the sample's; a loop of one word, which a MOD header cannot tell from no loop, grows to two
// (a loop cut at the sample's end then still ends there); no loop is the loop length of one word,
// with the loop start as it is. The slot must fit (mod/mod_fit.h).
ModSampleFields SampleFieldsFor(const SampleSlot& slot);

// Fills `image` with the MOD module of `model`, which holds `stored_patterns` patterns in its
// store and must fit a MOD module (WhyModCannotHold gives no reason). To go out without a copy,
// the writer turns the model's store into MOD cells and its bodies into signed bytes in place:
// afterwards the model is the image's, not a song to write again.
void BuildModImage(SongModel& model, std::size_t stored_patterns, ModImage& image);
