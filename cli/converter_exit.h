// SPDX-License-Identifier: MIT
// How the two converters end: the same code for the same outcome, whichever way they convert, as
// their help lists them (cli/converter_help.h).
#pragma once

#include "convert/conversion.h"

enum class ConverterExit : int {
    Converted = 0,
    Shown = 0,  // the help or the version, as asked
    Usage = 1,
    CannotOpen = 2,  // the source is missing, not a regular file, or not to be opened
    CannotRead = 2,  // the source was opened, but a read of it failed
    NotAModule = 3,  // veldran: of no known layout; kvl2mod: not a sound KVL module
    DoesNotFit = 4,  // the song does not fit the other format
    CannotWrite = 5,
    OutOfMemory = 6,
    OutputLost = 7,  // a message, the help, the version or a report could not be written out
    // --sync: the target was written and put in place, but its folder could not be synced after,
    // so whether the new file is on the disk is not known.
    NotDurable = 8,
};

// The code of a conversion's outcome.
constexpr ConverterExit ExitFor(ConversionStatus status) {
    switch (status) {
        case ConversionStatus::NotAModule:
            return ConverterExit::NotAModule;
        case ConversionStatus::DoesNotFit:
            return ConverterExit::DoesNotFit;
        case ConversionStatus::OutOfMemory:
            return ConverterExit::OutOfMemory;
        case ConversionStatus::Converted:
            break;
    }
    return ConverterExit::Converted;
}
