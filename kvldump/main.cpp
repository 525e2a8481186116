#include "kvldump/dump_run.h"
#include "util/program_entry.h"

int ProgramEntry(std::span<const std::string_view> arguments) {
    return static_cast<int>(RunKvlDump(arguments, StandardOutput(), StandardError()));
}
