// The KVL writer: the bytes of a KVL module for a loaded song, as a short list of pieces: the
// header and sample table built here, then the stored patterns and the bodies straight from the
// model, so that the whole file goes out with as few writes as the system allows.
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
    // Header, stored patterns, then a body for each slot that has one.
    GatheredFile<2 + SlotCount> File;
    std::uint8_t PatternsStored = 0;

    KvlImage() = default;
    // Its first piece points into itself.
    KvlImage(const KvlImage&) = delete;
    KvlImage& operator=(const KvlImage&) = delete;
};

// Fills `image` with the KVL file of `model`, whose bodies and store it points into: they must
// stay as they are while the image is in use.
void BuildKvlImage(const SongModel& model, KvlImage& image);
