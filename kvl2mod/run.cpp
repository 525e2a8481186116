// SPDX-License-Identifier: MIT
#include "kvl2mod/run.h"

#include "cli/converter_run.h"
#include "convert/kvl_to_mod.h"

namespace {

ConversionReport KvlToMod(SongModel& model, const SourceBytes& source, bool count_losses,
                          ConvertedModule& converted) {
    return ConvertKvlToMod(model, source.View(), source.FileSize, count_losses,
                           converted.Image.emplace<ModImage>());
}

constexpr ConverterKind Kvl2Mod = {
    .Roles = {.SourceExtension = ".KVL", .TargetExtension = ".MOD"},
    .Style = MessageStyle::Tool,
    .ComplaintPrefix = "kvl2mod: ",
    .Version = Kvl2ModVersion,
    .Usage = Kvl2ModUsage,
    .Help =
        {
            .About = "Writes the song of a KVL module as a 31-sample MOD module.",
            .Source =
                "  SOURCE         KVL module to read; \".KVL\" is added to a name without a \".\"",
            .Target = "  TARGET         MOD module to write, or the folder to write it into; "
                      "default: SOURCE",
            .TargetMore =
                "                 with the extension \".MOD\", which never replaces a file",
            .Verbose = "what the MOD module cannot hold",
            .DashName = "-x.kvl",
            .Note = "Nothing is printed on success without -v; a complaint is one line on "
                    "standard error.",
            .NotAModule = "the source is not a sound KVL module",
            .DoesNotFit = "the song cannot be held by a MOD module",
        },
    .OutOfMemory = KvlToModMemory,
    .LargestSource = LargestConvertibleKvlFile,
    .Convert = KvlToMod,
    // The MOD module of a made-up name may be the very module the KVL module came from.
    .MadeUpTargetReplaces = false,
};

}  // namespace

ConverterExit RunKvl2Mod(std::span<const std::string_view> arguments, const Console& out,
                         const Console& errors) {
    return RunConverter(Kvl2Mod, arguments, out, errors);
}
