// The entry of a program on Windows: the system hands the arguments over as UTF-16, and the
// program holds them as UTF-8 (linked with -municode, which makes wmain the entry).
#include <cwchar>
#include <string>
#include <string_view>
#include <vector>

#include "util/process.h"
#include "util/program_entry.h"
#include "util/wide_text.h"

int wmain(int argc, wchar_t** argv) {
    PrepareProcess();
    std::vector<std::string> held;
    held.reserve(argc > 1 ? static_cast<std::size_t>(argc - 1) : 0);
    for (int i = 1; i < argc; ++i) {
        held.push_back(Utf8FromUtf16(std::u16string(argv[i], argv[i] + std::wcslen(argv[i]))));
    }
    const std::vector<std::string_view> arguments(held.begin(), held.end());
    return ProgramEntry(arguments);
}
