// SPDX-License-Identifier: MIT
// A KVL module into the song model, for a conversion: first the fields of the header and sample
// table, then the stored patterns and the bodies. The two steps are apart so that a run can look at
// the slots in between and refuse a song before anything else of it is taken.
#pragma once

#include "kvl/kvl_reader.h"
#include "song/song_model.h"

// The title, channel count, order list and every slot's fields of a sound header; no body.
void TakeKvlFields(SongModel& model, const KvlModule& module);

// The stored patterns of `module` (ViewKvlData) into the model's store, the patterns above them
// EmptyCell, and each slot's body as the module's view of it. The model holds the module's fields
// (TakeKvlFields).
void TakeKvlData(SongModel& model, const KvlModule& module);
