// SPDX-License-Identifier: MIT
#include "kvl2mod/run.h"

#include "cli/converter_run.h"
#include "convert/kvl_to_mod.h"
#include "kvl/kvl_reader.h"

namespace {

// The new ModImage is made inside `converted.Image` before the conversion starts, and the
// converter writes straight into it through the reference. So `Image` holds a ModImage whatever
// the report says.
ConversionReport KvlToMod(SongModel& model, const SourceBytes& source, bool count_losses,
                          ConvertedModule& converted) {
    return ConvertKvlToMod(model, source.View(), source.FileSize, count_losses,
                           converted.Image.emplace<ModImage>());
}

bool HoldsKvl(ByteView head) {
    return HasKvlSignature(head);
}

// A row with an empty name carries on the text of the row above, so the order of the rows matters.
// The promise that a default TARGET never replaces a file rests on `MadeUpTargetReplaces` being
// false in `Kvl2Mod`; change the two together.
constexpr HelpLine Names[] = {
    {"SOURCE", "KVL module to read (\".KVL\" is added to a name without a \".\"),"},
    {"", "or a folder: each KVL module in it"},
    {"TARGET", "MOD module to write, or the folder to write it into, as several"},
    {"", "SOURCEs need; default: SOURCE with the extension \".MOD\", which"},
    {"", "never replaces a file: where it is taken, \"NAME (2).MOD\" and on"},
};

constexpr std::string_view Note[] = {
    "Nothing is printed on success without -v but a free name taken and a folder's sum;",
    "a complaint is one line on standard error.",
};

// What sets kvl2mod apart from the shared converter run, as data. Designated initializers have to
// follow the order in which ConverterKind declares its fields. `ProbeSize` is the signature's
// offset plus its length, so a probe of that many bytes reaches just to the signature's end, which
// is what `HoldsKvl` looks at.
constexpr ConverterKind Kvl2Mod = {
    .Program = "kvl2mod",
    .SourceFormat = "KVL",
    .TargetFormat = "MOD",
    .Roles = KvlToModNames,
    .Style = MessageStyle::Tool,
    .ComplaintPrefix = "kvl2mod: ",
    .Version = Kvl2ModVersion,
    .Usage = Kvl2ModUsage,
    .Help =
        {
            .MoreUsage = {},
            .About = "Writes the song of a KVL module as a 31-sample MOD module.",
            .Names = Names,
            .Verbose = "what the MOD module cannot hold",
            .DashName = "-x.kvl",
            .Note = Note,
            .NotAModule = "the source is not a sound KVL module",
            .DoesNotFit = "the song cannot be held by a MOD module",
        },
    .OutOfMemory = KvlToModMemory,
    .LargestSource = LargestConvertibleKvlFile,
    .Convert = KvlToMod,
    .ProbeSize = KvlLayout::SignatureOffset + KvlLayout::SignatureSize,
    .HoldsSource = HoldsKvl,
    // The MOD module of a made-up name may be the very module the KVL module came from.
    .MadeUpTargetReplaces = false,
};

}  // namespace

ConverterExit RunKvl2Mod(std::span<const std::string_view> arguments, const Console& out,
                         const Console& errors, Launch launch) {
    return RunConverter(Kvl2Mod, arguments, out, errors, launch);
}

// Uses the same `Kvl2Mod` as the run itself, so both take their prefix and wording from one place.
ConverterExit Kvl2ModOutOfMemory(const Console& errors) {
    return ConverterOutOfMemory(Kvl2Mod, errors);
}
