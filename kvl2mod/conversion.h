// One KVL file into a MOD image, as kvl2mod's run does it and its fuzz target checks it: the
// header's checks, the refusal of what no MOD module holds before any body is read, the load,
// the tally of what the MOD module loses when it is asked for, and the image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "mod/mod_fit.h"
#include "mod/mod_image.h"
#include "song/song_model.h"
#include "util/file_io.h"

enum class ConversionOutcome : std::uint8_t {
    Converted,
    CannotRead,   // Error says why
    NotSound,     // not a sound KVL module; Reason says why
    NotHeld,      // no MOD module can hold the song; Reason says why
    OutOfMemory,  // a block for a body could not be obtained
};

struct KvlConversion {
    ConversionOutcome Outcome = ConversionOutcome::Converted;
    SystemError Error = 0;
    std::string Reason;
    std::size_t StoredPatterns = 0;  // of the KVL file
    // Counted only when asked for: the KVL header's fixed bytes that hold other values, and what
    // the MOD module does not hold of the song.
    std::size_t UnfixedHeaderBytes = 0;
    KvlToModLosses Losses;
};

// `model` must be ready (OwnedSong::Ready) and `source` opened by OpenSource. On Converted,
// `image` holds the MOD file and points into the model.
KvlConversion ConvertKvl(SongModel& model, const SourceFile& source, bool count_losses,
                         ModImage& image);
