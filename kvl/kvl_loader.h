// A KVL file into the song model, for a program that converts it: first the fields of the
// header and sample table, then the stored patterns and the bodies. The two steps are apart so
// that a run can look at the slots in between and refuse a song before any body is read or
// allocated for it.
#pragma once

#include "kvl/kvl_file.h"
#include "song/song_model.h"

// The title, channel count, order list and every slot's fields of a sound header; no body.
void TakeKvlFields(SongModel& model, const KvlModule& module);

enum class KvlLoadStatus : std::uint8_t {
    Loaded,
    CannotRead,   // Error says why
    NotSound,     // Reason says why
    OutOfMemory,  // a block for a body could not be obtained
};

struct KvlLoad {
    KvlLoadStatus Status = KvlLoadStatus::Loaded;
    SystemError Error = 0;
    std::string Reason;
};

// Reads the stored patterns of the file into the model's store (the patterns above them become
// EmptyCell) and each body into a block of its own. The model holds the header's fields
// (TakeKvlFields). Stops at the first part that cannot be read or obtained; the blocks obtained
// until then are the model's.
KvlLoad LoadKvlData(SongModel& model, const OpenFile& file, const KvlFileHeader& header);
