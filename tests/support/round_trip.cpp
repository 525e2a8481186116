// SPDX-License-Identifier: MIT
#include "tests/support/round_trip.h"

#include <algorithm>

namespace {

// The whole of what veldran may print in a round trip; one more line, such as a warning, fails it.
const std::vector<std::string> VeldranSaysNothing = {"", std::string(VeldranBanner)};

}  // namespace

// The name is given without an extension, and the result is read before `dir` goes out of scope.
std::optional<Bytes> VeldranOf(const Bytes& mod) {
    TempDir dir;
    WriteFile(dir / "SONG.MOD", mod);
    if (RunIn(dir.Path, {"SONG"}).Code != ConverterExit::Converted) {
        return std::nullopt;
    }
    return ReadFile(dir / "SONG.KVL");
}

std::optional<Bytes> Kvl2ModOf(const Bytes& kvl) {
    TempDir dir;
    WriteFile(dir / "SONG.KVL", kvl);
    if (RunKvl2ModIn(dir.Path, {"SONG"}).Code != ConverterExit::Converted) {
        return std::nullopt;
    }
    return ReadFile(dir / "SONG.MOD");
}

std::string RoundTripFault(const Bytes& kvl) {
    TempDir dir;
    WriteFile(dir / "SONG.KVL", kvl);
    const Kvl2ModOutput back = RunKvl2ModIn(dir.Path, {"SONG"});
    // An exit code of success is not enough: any output or error also counts as a fault, though
    // only the first error is quoted.
    if (back.Code != ConverterExit::Converted || !back.Out.empty() || !back.Errors.empty()) {
        return "kvl2mod gave exit code " + std::to_string(static_cast<int>(back.Code)) +
               (back.Errors.empty() ? "" : ": " + back.Errors[0]);
    }
    // The second name sends the result to AGAIN.KVL, so that it does not land on the input
    // SONG.KVL.
    const RunOutput again = RunIn(dir.Path, {"SONG.MOD", "AGAIN"});
    if (again.Code != ConverterExit::Converted || again.Lines != VeldranSaysNothing) {
        return "veldran gave exit code " + std::to_string(static_cast<int>(again.Code)) + ": " +
               again.Console;
    }
    if (FilesIn(dir.Path) != std::vector<std::string>{"AGAIN.KVL", "SONG.KVL", "SONG.MOD"}) {
        return "a file was left beside the targets";
    }
    // A missing file becomes an empty one and is reported below as a difference.
    const Bytes result = ReadFile(dir / "AGAIN.KVL").value_or(Bytes{});
    if (result == kvl) {
        return {};
    }
    // Stops at the end of the shorter file, so when one is the start of the other, the byte named
    // is the shorter one's size.
    const auto differ = std::mismatch(kvl.begin(), kvl.end(), result.begin(), result.end());
    return "the KVL module differs from byte " + std::to_string(differ.first - kvl.begin()) + " (" +
           std::to_string(kvl.size()) + " bytes, now " + std::to_string(result.size()) + ")";
}
