// SPDX-License-Identifier: MIT
#include "veldran/run.h"

#include "cli/converter_run.h"
#include "convert/mod_to_kvl.h"

namespace {

ConversionReport ModToKvl(SongModel& model, const SourceBytes& source, bool count_losses,
                          ConvertedModule& converted) {
    return ConvertModToKvl(model, source.View(), count_losses, converted.Image.emplace<KvlImage>());
}

constexpr ConverterKind Veldran = {
    .Roles = {.SourceExtension = ".MOD", .TargetExtension = ".KVL"},
    .Style = MessageStyle::Classic,
    .ComplaintPrefix = {},
    .Version = VeldranBanner,
    .Usage = VeldranUsage,
    .Help =
        {
            .About = {},
            .Source =
                "  modname        MOD module to read; \".MOD\" is added to a name without a \".\"",
            .Target =
                "  kvlname        KVL module to write, or the folder to write it into; default:",
            .TargetMore = "                 modname with the extension \".KVL\"",
            .Verbose = "what it lost in conversion",
            .DashName = "-x.mod",
            .Note = {},
            .NotAModule = "unknown module type",
            .DoesNotFit = "the song does not fit in a KVL module",
        },
    .OutOfMemory = NotEnoughMemory,
    .LargestSource = LargestModFile,
    .Convert = ModToKvl,
    // A derived ".KVL" target replaces an earlier conversion.
    .MadeUpTargetReplaces = true,
};

}  // namespace

ConverterExit RunVeldran(std::span<const std::string_view> arguments, const Console& console) {
    // The converter's messages follow its banner on one console, standard output, where the
    // users of its command line have always read them and their scripts look for them.
    return RunConverter(Veldran, arguments, console, console);
}
