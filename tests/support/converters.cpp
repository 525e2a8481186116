// SPDX-License-Identifier: MIT
#include "tests/support/converters.h"
#include "tests/support/kvl_builder.h"
#include "tests/support/mod_builder.h"
#include "tests/support/round_trip.h"

namespace fs = std::filesystem;

namespace {

// Gives the tests one way to run either converter and to compare the results. Each Converter value
// carries the extensions, the disk size and the functions that build its sources; the functions
// below choose the program by its Name and bring its result into a ConverterRun. Runs go either
// through this process or through a started program, and both give the same three fields.
constexpr std::size_t BannerLines = 2;  // the empty line and the banner

Bytes SmallMod() {
    ModBuilder module;
    module.SetCell(0, 0, 0, {.Period = 428, .Instrument = 1});
    module.SetSample(0, "s", Bytes(4000, 0x10));
    return module.Build();
}

// Twice 65,535, the longest sample that ModCanHold accepts; 31 of them make 4,063,170 bytes of
// sample data.
constexpr std::size_t LargestSample = 131070;
constexpr std::size_t Slots = 31;

Bytes LargeMod() {
    ModBuilder module;
    for (std::size_t i = 0; i < Slots; ++i) {
        module.SetSample(i, "long", Bytes(LargestSample, static_cast<std::uint8_t>(i)));
    }
    return module.Build();
}

// Fills just the first 31 slots, since ModCanHold refuses a file with a sample in any later one.
Bytes LargeKvl() {
    KvlBuilder kvl;
    for (std::size_t i = 0; i < Slots; ++i) {
        kvl.SetSample(i, "long", Bytes(LargestSample, static_cast<std::uint8_t>(i)));
    }
    return kvl.Build();
}

// The 8000 bytes decide how many pages the source and its target take, so a change here must be
// checked against FullDiskPages of Kvl2Mod.
Bytes SmallKvl() {
    KvlBuilder kvl;
    kvl.SetSample(0, "s", Bytes(8000, 0x80));
    return kvl.Build();
}

// The size test keeps the start iterator from passing the end when a run printed two lines or
// fewer; three lines leave just the third.
std::vector<std::string> AfterBanner(const std::vector<std::string>& lines) {
    return lines.size() <= BannerLines
               ? std::vector<std::string>{}
               : std::vector<std::string>(lines.begin() + BannerLines, lines.end());
}

}  // namespace

// Four pages hold veldran's source (two) and an old target (one), not the new one (three); five
// hold kvl2mod's source (three) and an old target, not the new one (three).
const Converter Veldran = {.Name = "veldran",
                           .SourceExtension = ".MOD",
                           .TargetExtension = ".KVL",
                           .FullDiskPages = 4,
                           .MadeUpTargetReplaces = true,
                           .Source = SmallMod,
                           .LargeSource = LargeMod};
const Converter Kvl2Mod = {.Name = "kvl2mod",
                           .SourceExtension = ".KVL",
                           .TargetExtension = ".MOD",
                           .FullDiskPages = 5,
                           .MadeUpTargetReplaces = false,
                           .Source = SmallKvl,
                           .LargeSource = LargeKvl};
// The elements are copies with addresses of their own, so the functions here tell the converters
// apart by Name.
const Converter Converters[2] = {Veldran, Kvl2Mod};

const std::string& Converter::Program() const {
    return Name == Veldran.Name ? VeldranProgram : Kvl2ModProgram;
}

std::ostream& operator<<(std::ostream& out, const Converter& converter) {
    return out << converter.Name;
}

// gtest accepts only letters, digits and underscores in these names, so a converter's Name must
// keep to them.
std::string ConverterName(const testing::TestParamInfo<Converter>& info) {
    return std::string(info.param.Name);
}

ConverterRun RunConverterIn(const Converter& converter, const fs::path& directory,
                            const std::vector<std::string>& arguments, Launch launch) {
    if (converter.Name == Veldran.Name) {
        const RunOutput run = RunIn(directory, arguments, launch);
        return {.Code = static_cast<int>(run.Code),
                .Complaints = AfterBanner(run.Lines),
                .Output = run.Console};
    }
    const Kvl2ModOutput run = RunKvl2ModIn(directory, arguments, launch);
    return {.Code = static_cast<int>(run.Code), .Complaints = run.Errors, .Output = run.Out};
}

// The start is taken by value: its Program is overwritten here, whatever the caller put there, and
// the caller's own copy stays as it was.
ConverterRun RunConverterProgram(const Converter& converter, ProgramStart start) {
    start.Program = converter.Program();
    const ProgramOutput run = RunProgram(start);
    const bool veldran = converter.Name == Veldran.Name;
    return {.Code = run.Code,
            .Complaints = veldran ? AfterBanner(run.Lines) : SplitLines(run.Errors),
            .Output = run.Output};
}

// A conversion that yields no target gives empty bytes here, so a test that needs a real target
// should check that the result is not empty.
Bytes ConvertedSource(const Converter& converter) {
    const Bytes source = converter.Source();
    return (converter.Name == Veldran.Name ? VeldranOf(source) : Kvl2ModOf(source))
        .value_or(Bytes{});
}

std::string CannotWriteLine(const Converter& converter, const std::string& target,
                            const std::string& reason) {
    // The parentheses matter: + binds tighter than ?:, so without them the target and reason would
    // be added to the kvl2mod text alone.
    return (converter.Name == Veldran.Name ? "Cannot write " : "kvl2mod: cannot write ") + target +
           ": " + reason;
}

std::string SourceName(const Converter& converter, const std::string& base) {
    return base + std::string(converter.SourceExtension);
}

// The extension brings its own dot, so "SONG" for Kvl2Mod gives "SONG.MOD".
std::string TargetName(const Converter& converter, const std::string& base) {
    return base + std::string(converter.TargetExtension);
}
