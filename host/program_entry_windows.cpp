// SPDX-License-Identifier: MIT
// The entry of a program on Windows: the system hands the arguments over as UTF-16, and the
// program holds them as UTF-8 (linked with -municode, which makes wmain the entry). A program
// started from Explorer (a module dropped on it, a double-click) has a console of its own that
// closes the moment it ends: it waits for a key first, so that what it said can be read.
#include <cwchar>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "host/console.h"
#include "host/process.h"
#include "host/program_entry.h"
#include "host/windows_api.h"
#include "util/wide_text.h"

namespace {

constexpr std::string_view PressAnyKey = "Press any key to close this window.";
// Processes asked about, to tell one from several.
constexpr DWORD ProcessesAsked = 2;

bool IsConsole(HANDLE handle) {
    DWORD mode = 0;
    return handle != nullptr && GetConsoleMode(handle, &mode) != 0;
}

// Whether the program's console goes when it ends: no other process (a cmd.exe, a PowerShell)
// is attached to it. Only where what the program said shows in that console, and a key can be
// read from it.
bool ConsoleGoesWithProgram() {
    DWORD processes[ProcessesAsked] = {};
    if (GetConsoleProcessList(processes, ProcessesAsked) != 1) {
        return false;
    }
    return IsConsole(GetStdHandle(STD_INPUT_HANDLE)) &&
           (IsConsole(GetStdHandle(STD_OUTPUT_HANDLE)) ||
            IsConsole(GetStdHandle(STD_ERROR_HANDLE)));
}

// Waits for a key to be pressed (released keys, and the mouse, do not count).
void WaitForKey() {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    FlushConsoleInputBuffer(input);
    for (;;) {
        INPUT_RECORD record{};
        DWORD read = 0;
        if (ReadConsoleInputW(input, &record, 1, &read) == 0) {
            return;
        }
        if (read == 1 && record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) {
            return;
        }
    }
}

// The program's run, with its arguments as UTF-8.
int RunWithArguments(int argc, wchar_t** argv) {
    std::vector<std::string> held;
    held.reserve(argc > 1 ? static_cast<std::size_t>(argc - 1) : 0);
    for (int i = 1; i < argc; ++i) {
        held.push_back(Utf8FromUtf16(std::u16string(argv[i], argv[i] + std::wcslen(argv[i]))));
    }
    const std::vector<std::string_view> arguments(held.begin(), held.end());
    return ProgramEntry(arguments);
}

}  // namespace

// A program alone in its console was started by Explorer: a drop on it, or a double-click.
Launch HowLaunched() {
    return ConsoleGoesWithProgram() ? Launch::Dropped : Launch::Command;
}

int wmain(int argc, wchar_t** argv) {
    PrepareProcess();
    int code = 0;
    try {
        code = RunWithArguments(argc, argv);
    } catch (const std::bad_alloc&) {
        code = ProgramOutOfMemory();
    }
    if (ConsoleGoesWithProgram()) {
        const Console console =
            IsConsole(GetStdHandle(STD_OUTPUT_HANDLE)) ? StandardOutput() : StandardError();
        if (PrintLine(console, PressAnyKey) == 0) {
            WaitForKey();
        }
    }
    return code;
}
