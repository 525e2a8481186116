#include <string_view>
#include <vector>

#include "converter/run.h"

int main(int argc, char** argv) {
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    return static_cast<int>(RunConverter(arguments, Console{}));
}
