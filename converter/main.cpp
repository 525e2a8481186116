#include <csignal>
#include <string_view>
#include <vector>

#include "converter/run.h"

int main(int argc, char** argv) {
    // Past a file size limit a write then fails with EFBIG, which the writer reports and cleans
    // up after, instead of the signal ending the process halfway with its temporary file left.
    std::signal(SIGXFSZ, SIG_IGN);
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    return static_cast<int>(RunConverter(arguments, Console{}));
}
