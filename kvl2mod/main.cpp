#include "kvl2mod/run.h"
#include "util/program_entry.h"

int ProgramEntry(std::span<const std::string_view> arguments) {
    return static_cast<int>(RunKvl2Mod(arguments, StandardOutput(), StandardError()));
}
