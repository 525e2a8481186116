// SPDX-License-Identifier: MIT
// The run of a converter, one driver for both: the command line, the names it stands for, and for
// each source the same steps (read, convert, flip the bodies, write, report), with what a run says
// of each step in the program's own style. What differs between veldran and kvl2mod is a record:
// the direction's names and conversion, the words of its help, and its style of message.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <variant>

#include "cli/converter_exit.h"
#include "cli/converter_help.h"
#include "cli/file_names.h"
#include "cli/source_bytes.h"
#include "convert/conversion.h"
#include "host/console.h"
#include "host/program_entry.h"
#include "kvl/kvl_writer.h"
#include "mod/mod_image.h"
#include "song/song_model.h"

// How a converter speaks.
enum class MessageStyle : std::uint8_t {
    // veldran's, as its users and their scripts have always read it: everything on one console,
    // standard output, after an empty line and the banner; each message a sentence of its own
    // ("File not found.", "Cannot write NAME: REASON"), and a wrong command line the usage line
    // alone; in a run over several files, each message after its file's name.
    Classic,
    // kvl2mod's, a Unix tool's: nothing on success without -v; each complaint one line on the
    // error console after the program's name, naming the file ("cannot open song.KVL: ..."), a
    // wrong command line with the usage in the same line.
    Tool,
};

// A converted module, whichever direction made it: the image the conversion filled, in place.
struct ConvertedModule {
    std::variant<std::monostate, KvlImage, ModImage> Image;

    // Flips the marked bodies where they lie, in `writable` (the source's bytes, the run's own),
    // and gives the pieces of the whole file to write. Once only.
    std::span<const ByteView> FlipWhereTheyLie(std::span<std::uint8_t> writable);
};

// One direction's conversion of a source read whole into memory, into `converted`.
using ConvertSource = ConversionReport (*)(SongModel& model, const SourceBytes& source,
                                           bool count_losses, ConvertedModule& converted);

struct ConverterKind {
    std::string_view Program;       // "veldran", as its file is named
    std::string_view SourceFormat;  // "MOD"
    std::string_view TargetFormat;  // "KVL"
    NameRoles Roles;
    MessageStyle Style;
    std::string_view ComplaintPrefix;  // "kvl2mod: ", or none
    std::string_view Version;          // the -V line; in the Classic style also the banner
    std::string_view Usage;            // "Usage: ..."
    ConverterHelpWords Help;
    // What a run says when memory runs out; in the Tool style the source's name follows.
    std::string_view OutOfMemory;
    std::size_t LargestSource;  // the most of a source the conversion reads
    ConvertSource Convert;
    // Whether a file's first ProbeSize bytes (or all of a shorter file) are those of a module of
    // the source's format: what a folder's files are converted by, and what no target replaces.
    std::size_t ProbeSize;
    bool (*HoldsSource)(ByteView head);
    // Whether a target whose name the program made up replaces a file of that name (veldran: an
    // earlier conversion), or never replaces anything (kvl2mod: the MOD module may be the very
    // module the KVL module came from).
    bool MadeUpTargetReplaces;
};

// Runs the converter on its command line (`arguments` excludes the program name): the
// conversions, or the help or the version when asked. The help, the version and what a
// conversion reports go to `out`, every complaint to `errors` (the same console in the Classic
// style).
ConverterExit RunConverter(const ConverterKind& kind, std::span<const std::string_view> arguments,
                           const Console& out, const Console& errors, Launch launch);

// How the converter ends where memory runs out before its run can begin: the line that says so,
// taking no memory, on `errors`, and the code.
ConverterExit ConverterOutOfMemory(const ConverterKind& kind, const Console& errors);
