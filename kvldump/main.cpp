#include <string_view>
#include <vector>

#include "kvldump/dump_run.h"

int main(int argc, char** argv) {
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    return static_cast<int>(RunKvlDump(arguments, Console{.Fd = 1}, Console{.Fd = 2}));
}
