// SPDX-License-Identifier: MIT
#include "tests/support/test_song.h"

#include <stdexcept>

#include "util/byte_order.h"
#include "util/sign_flip.h"

// Gives tests a song model with cleared cells, loads it from bytes in memory, and turns models and
// slots into bytes to compare. The constructor throws when the store is not ready, so a test never
// runs on a model without one.
TestSong::TestSong() {
    if (!Ready()) {
        throw std::runtime_error("no store");
    }
    // Its cells may be set by hand, anywhere.
    ClearPatterns(Model);
}

PackedCell TestSong::Cell(std::size_t pattern, std::size_t row, std::size_t channel) const {
    return GetLittleLong(Model.Patterns + CellOffset(Model.ChannelCount, pattern, row, channel));
}

Bytes KvlBytes(const SongModel& model) {
    KvlImage image;
    if (!BuildKvlImage(model, image)) {
        throw std::runtime_error("no silence for a short source");
    }
    return GatheredBytes(image.File);
}

Bytes UnsignedBody(const SampleSlot& slot) {
    Bytes body(slot.Length, UnsignedSilence);
    FlipSignInto(body.data(), slot.Body.data(), slot.Body.size());
    return body;
}

OpenFile MemoryFile(const Bytes& bytes) {
    OpenFile file = ScratchFile();
    const ByteView piece(bytes);
    if (WriteAll(file.Handle, std::span(&piece, 1)) != 0) {
        throw std::runtime_error("cannot fill a scratch file");
    }
    return file;
}

LoadResult LoadBytes(TestSong& song, const Bytes& source, std::uint16_t channels) {
    // The copy must come before the load, since the slots' bodies view song.Source and not the
    // caller's bytes. Another load replaces those bytes, so body views kept from the earlier one
    // must not be used.
    song.Source = source;
    return LoadSource(song.Model, song.Source, channels);
}
