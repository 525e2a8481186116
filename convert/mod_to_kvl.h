// SPDX-License-Identifier: MIT
// A MOD module's bytes into a KVL module: the layout by its signature, the load, the tally of what
// the KVL module loses when it is asked for, and the KVL image, with what a run says of it. The
// one conversion of this direction: veldran, the library, the fuzz targets, the tests' oracle and
// the benchmark all convert through it.
#pragma once

#include <cstddef>
#include <string_view>

#include "convert/conversion.h"
#include "kvl/kvl_writer.h"
#include "mod/mod_layout.h"
#include "song/song_model.h"
#include "util/byte_view.h"
#include "util/path_name.h"
#include "util/shared_entry.h"

inline constexpr std::string_view UnknownModuleType = "Unknown module type";
inline constexpr std::string_view NotEnoughMemory = "Not enough memory.";
inline constexpr std::string_view TruncatedWarning =
    "Warning: source file is truncated, missing data filled with silence.";

// How this direction names its files, for the programs and the page alike: a source without a "."
// takes ".MOD", the target is the source's name with ".KVL", and mod.NAME is NAME.
inline constexpr NameRoles ModToKvlNames = {
    .SourceExtension = ".MOD", .TargetExtension = ".KVL", .SourcePrefix = "mod."};

// The most of a MOD file that the conversion reads: its header, the most patterns that fit, and
// 31 samples of the longest length. A larger file holds nothing more that it would read.
inline constexpr std::size_t LargestModFile =
    ModLayout::HeaderSize + PatternStoreSize + ModLayout::SampleCount * ModLayout::MaxSampleBytes;

// Converts the MOD file whose bytes are `mod` (as many as the file has, or its first
// LargestModFile) into `image`, which views `mod` and the model's store: both must stay as they
// are while the image is in use. The model must be ready (OwnedSong::Ready). The losses are
// counted only when asked for. On anything but Converted, `image` holds nothing to write.
VELDRAN_SHARED_ENTRY ConversionReport ConvertModToKvl(SongModel& model, ByteView mod,
                                                      bool count_losses, KvlImage& image);
