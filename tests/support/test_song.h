// A song model of its own for a test, with its store, prepared as the run prepares it, and
// loading it from bytes in memory.
#pragma once

#include "converter/source_reader.h"
#include "tests/support/test_files.h"

struct TestSong {
    SongModel Model;

    TestSong();  // store obtained, slots reset, patterns cleared
    TestSong(const TestSong&) = delete;
    TestSong& operator=(const TestSong&) = delete;
    ~TestSong();

    // The packed cell at pattern, row, channel of the store.
    PackedCell Cell(std::size_t pattern, std::size_t row, std::size_t channel) const;
};

// Loads `source` as a module of `channels` channels, through an in-memory file.
LoadResult LoadBytes(TestSong& song, const Bytes& source, std::uint16_t channels);

// An open descriptor of an in-memory file holding `bytes`, positioned at its start.
OpenFile MemoryFile(const Bytes& bytes);
