// SPDX-License-Identifier: MIT
// A KVL module's bytes into a MOD module: the header's checks, the refusal of what no MOD module
// holds before anything else is taken, the load, the tally of what the MOD module loses when it is
// asked for, and the MOD image, with what a run says of it. The one conversion of this direction:
// kvl2mod, the library, the fuzz targets, the tests' oracle and the benchmark convert through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "convert/conversion.h"
#include "kvl/kvl_layout.h"
#include "mod/mod_image.h"
#include "mod/mod_layout.h"
#include "song/song_model.h"
#include "util/byte_view.h"
#include "util/path_name.h"

// How this direction names its files, for the programs and the page alike: a source without a "."
// takes ".KVL", and the target is the source's name with ".MOD".
inline constexpr NameRoles KvlToModNames = {.SourceExtension = ".KVL", .TargetExtension = ".MOD"};
#include "util/shared_entry.h"

// The most of a KVL file that a conversion can use: its header, the most stored patterns and 31
// samples of the longest length a MOD module holds. A larger file is refused from its header.
inline constexpr std::size_t LargestConvertibleKvlFile =
    KvlLayout::HeaderSize + PatternStoreSize + ModLayout::SampleCount * ModLayout::MaxSampleBytes;

// What kvl2mod says when the memory of a conversion cannot be had, before the source's name.
inline constexpr std::string_view KvlToModMemory = "not enough memory to convert";

// Converts the KVL file of `file_size` bytes whose first bytes are `kvl` (all of them, or at least
// its first LargestConvertibleKvlFile) into `image`, which views `kvl` and the model's store: both
// must stay as they are while the image is in use. The model must be ready (OwnedSong::Ready).
// The losses are counted only when asked for. On anything but Converted, `image` holds nothing to
// write.
VELDRAN_SHARED_ENTRY ConversionReport ConvertKvlToMod(SongModel& model, ByteView kvl,
                                                      std::uint64_t file_size, bool count_losses,
                                                      ModImage& image);
