// SPDX-License-Identifier: MIT
// The KVL writer: the bytes of a KVL module for a loaded song, as a short list of pieces: the
// header and sample table built here, then the stored patterns straight from the model's store and
// the bodies from the bytes the song was read from, marked to go out with their sign flipped
// (util/gathered_file.h), so that the whole file goes out with as few writes as the system allows.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "kvl/kvl_layout.h"
#include "song/song_model.h"
#include "util/gathered_file.h"

struct KvlImage {
    // The header, order list and sample table.
    std::array<std::uint8_t, KvlLayout::HeaderSize> Header{};
    // Header, stored patterns, then for each slot that has a body the part that the source held,
    // and silence for the rest of it.
    GatheredFile<2 + 2 * SlotCount> File;
    std::uint8_t PatternsStored = 0;
    // Silence enough for the longest part of a body that a short source lacks; null when none does.
    BlockHandle Silence = nullptr;

    KvlImage() = default;
    // Its first piece points into itself.
    KvlImage(const KvlImage&) = delete;
    KvlImage& operator=(const KvlImage&) = delete;
    ~KvlImage() { FreeBlock(Silence); }
};

// Fills `image` with the KVL file of `model`, whose store and bodies it points into: they must
// stay as they are while the image is in use. False when the silence for a short source's missing
// bytes cannot be had.
[[nodiscard]] bool BuildKvlImage(const SongModel& model, KvlImage& image);
