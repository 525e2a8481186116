// SPDX-License-Identifier: MIT
// A song model of its own for a test, with its store, prepared as the run prepares it, and
// loading it from bytes in memory.
#pragma once

#include "kvl/kvl_writer.h"
#include "mod/mod_reader.h"
#include "tests/support/test_files.h"

struct TestSong : OwnedSong {
    // The bytes of the module last loaded, which the slots' bodies view.
    Bytes Source;

    TestSong();  // store obtained, slots reset, every cell EmptyCell

    // The packed cell at pattern, row, channel of the store.
    PackedCell Cell(std::size_t pattern, std::size_t row, std::size_t channel) const;
};

// Loads `source` as a MOD module of `channels` channels, from a copy that the song keeps.
LoadResult LoadBytes(TestSong& song, const Bytes& source, std::uint16_t channels);

// The bytes of a slot's body as the KVL module holds them: unsigned, silence where the source
// was too short.
Bytes UnsignedBody(const SampleSlot& slot);

// The KVL file the writer makes of `model`, as one block of bytes.
Bytes KvlBytes(const SongModel& model);

// A scratch file holding `bytes`, open for reading (at an offset).
OpenFile MemoryFile(const Bytes& bytes);
