// SPDX-License-Identifier: MIT
#include "veldran/run.h"

#include "cli/converter_run.h"
#include "convert/mod_to_kvl.h"
#include "mod/source_layout.h"

namespace {

// Describes the MOD to KVL converter in one constant, Veldran, and gives it to the general
// converter code, which does the run. The constant holds the texts, the limits and two functions,
// one that recognises a source and one that converts it. ModToKvl, the converting one, puts a new
// KvlImage into the caller's ConvertedModule and passes it to ConvertModToKvl as the place for the
// result, so the image belongs to the caller.
ConversionReport ModToKvl(SongModel& model, const SourceBytes& source, bool count_losses,
                          ConvertedModule& converted) {
    return ConvertModToKvl(model, source.View(), count_losses, converted.Image.emplace<KvlImage>());
}

// Whatever layout DetectLayout knows counts as a MOD, so one added there is accepted here with no
// change.
bool HoldsMod(ByteView head) {
    return DetectLayout(head) != SourceLayout::Unrecognised;
}

constexpr HelpLine Names[] = {
    {"modname", "MOD module to read (\".MOD\" is added to a name without a \".\"),"},
    {"", "or a folder: each MOD module in it"},
    {"kvlname", "KVL module to write, or the folder to write it into; default:"},
    {"", "modname with the extension \".KVL\" (mod.NAME gives NAME.KVL)"},
    {"folder", "where several modnames are written, each under its own name"},
};

// The designated initialisers have to keep the order in which ConverterKind declares its members,
// or this does not compile. The spaces that open MoreUsage are as wide as "Usage: " in
// VeldranUsage.
constexpr ConverterKind Veldran = {
    .Program = "veldran",
    .SourceFormat = "MOD",
    .TargetFormat = "KVL",
    .Roles = ModToKvlNames,
    .Style = MessageStyle::Classic,
    .ComplaintPrefix = {},
    .Version = VeldranBanner,
    .Usage = VeldranUsage,
    .Help =
        {
            .MoreUsage = "       VELDRAN [-r] <modname>... <folder>",
            .About = {},
            .Names = Names,
            .Verbose = "what it lost in conversion",
            .DashName = "-x.mod",
            .Note = {},
            .NotAModule = "unknown module type",
            .DoesNotFit = "the song does not fit in a KVL module",
        },
    .OutOfMemory = NotEnoughMemory,
    .LargestSource = LargestModFile,
    .Convert = ModToKvl,
    .ProbeSize = ModLayout::PatternsOffset,
    .HoldsSource = HoldsMod,
    // A derived ".KVL" target replaces an earlier conversion.
    .MadeUpTargetReplaces = true,
};

}  // namespace

ConverterExit RunVeldran(std::span<const std::string_view> arguments, const Console& console,
                         Launch launch) {
    // The converter's messages follow its banner on one console, standard output, where the
    // users of its command line have always read them and their scripts look for them.
    return RunConverter(Veldran, arguments, console, console, launch);
}

// Veldran is a compile-time constant, so naming the converter here needs no memory of its own.
ConverterExit VeldranOutOfMemory(const Console& console) {
    return ConverterOutOfMemory(Veldran, console);
}
