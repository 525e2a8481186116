// SPDX-License-Identifier: MIT
// The tests' support on Windows: scratch files deleted when closed, and programs started with
// CreateProcessW, their arguments quoted as the C runtime's parser takes them apart again.
#include <stdexcept>
#include <string>

#include "host/windows_api.h"
#include "tests/support/host_facts.h"
#include "tests/support/test_files.h"
#include "util/wide_text.h"

namespace fs = std::filesystem;

namespace {

constexpr int ScratchAttempts = 100;

HANDLE HandleOf(NativeFile file) {
    return reinterpret_cast<HANDLE>(file);
}

std::wstring Wide(std::string_view text) {
    const std::u16string wide = Utf16FromUtf8(text);
    return std::wstring(wide.begin(), wide.end());
}

// One argument as CommandLineToArgvW and the C runtime read it back: quoted when it holds a
// blank or a quote or is empty, with the backslashes before a quote doubled.
std::wstring Quoted(const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        return argument;
    }
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted.push_back(c);
    }
    quoted.append(2 * backslashes, L'\\');
    quoted.push_back(L'"');
    return quoted;
}

// A copy of `handle` that a started program inherits.
HANDLE Inheritable(HANDLE handle) {
    HANDLE copy = nullptr;
    if (DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE,
                        DUPLICATE_SAME_ACCESS) == 0) {
        throw std::runtime_error("DuplicateHandle failed");
    }
    return copy;
}

// The program's standard output, and what to close once it has started.
HANDLE OutputFor(OutputTo output, const ConsoleCapture& capture, NativeFile given) {
    switch (output) {
        case OutputTo::Capture:
            return Inheritable(HandleOf(capture.File.Handle));
        case OutputTo::Given:
            return Inheritable(HandleOf(given));
        case OutputTo::Console:
            return nullptr;
        case OutputTo::Closed:
            return nullptr;
        case OutputTo::BrokenPipe: {
            HANDLE read_end = nullptr;
            HANDLE write_end = nullptr;
            SECURITY_ATTRIBUTES inherited{.nLength = sizeof(SECURITY_ATTRIBUTES),
                                          .lpSecurityDescriptor = nullptr,
                                          .bInheritHandle = TRUE};
            if (CreatePipe(&read_end, &write_end, &inherited, 0) == 0) {
                throw std::runtime_error("CreatePipe failed");
            }
            CloseHandle(read_end);
            return write_end;
        }
    }
    return nullptr;
}

void Close(HANDLE handle) {
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
        CloseHandle(handle);
    }
}

}  // namespace

OpenFile ScratchFile() {
    const fs::path directory = fs::temp_directory_path();
    const DWORD process = GetCurrentProcessId();
    static unsigned counter = 0;
    for (int attempt = 0; attempt < ScratchAttempts; ++attempt) {
        const fs::path name = directory / ("veldran-scratch-" + std::to_string(process) + "-" +
                                           std::to_string(++counter));
        OpenFile file(reinterpret_cast<NativeFile>(
            CreateFileW(name.wstring().c_str(), GENERIC_READ | GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                        FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr)));
        if (file.IsOpen()) {
            return file;
        }
    }
    throw std::runtime_error("no scratch file");
}

std::string ScratchText(const OpenFile& file) {
    std::string text;
    char chunk[4096];
    for (;;) {
        OVERLAPPED place{};
        place.Offset = static_cast<DWORD>(text.size());
        place.OffsetHigh = static_cast<DWORD>(std::uint64_t{text.size()} >> 32);
        DWORD got = 0;
        if (ReadFile(HandleOf(file.Handle), chunk, sizeof chunk, &got, &place) == 0) {
            if (GetLastError() == ERROR_HANDLE_EOF) {
                return text;
            }
            throw std::runtime_error("cannot read a scratch file");
        }
        if (got == 0) {
            return text;
        }
        text.append(chunk, got);
    }
}

void StartProgram(const ProgramStart& start, StartedProgram& started) {
    if (start.FileSizeLimit != NoLimit || start.AddressSpaceLimit != NoLimit || start.AsNobody ||
        start.OpenFileLimit != NoLimit || !start.ControllingTerminal.empty()) {
        throw std::logic_error("limits and other users are POSIX only: skip the test on Windows");
    }
    std::wstring command_line = Quoted(Wide(start.Program));
    for (const std::string& argument : start.Arguments) {
        command_line += L' ';
        command_line += Quoted(Wide(argument));
    }
    if (!start.TypedTail.empty()) {
        command_line += L' ';
        command_line += Wide(start.TypedTail);
    }

    SECURITY_ATTRIBUTES inherited{.nLength = sizeof(SECURITY_ATTRIBUTES),
                                  .lpSecurityDescriptor = nullptr,
                                  .bInheritHandle = TRUE};
    // Nothing to read, unless a file is given: a program that read its input would meet its end
    // at once.
    const std::wstring input_name = start.Input.empty() ? L"NUL" : start.Input.wstring();
    HANDLE input = CreateFileW(input_name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               &inherited, OPEN_EXISTING, 0, nullptr);
    HANDLE output = OutputFor(start.Output, started.Output, start.GivenOutput);
    HANDLE errors = Inheritable(HandleOf(started.Errors.File.Handle));

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // A program with a console of its own that writes to it, or a program without any console,
    // gets no handles of the test's: the system gives it its console's, or none.
    if (!start.Detached && start.Output != OutputTo::Console) {
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = input;
        startup.hStdOutput = output;
        startup.hStdError = errors;
    }
    PROCESS_INFORMATION process{};
    const std::wstring directory = start.Directory.wstring();
    const DWORD flags = start.Detached     ? DETACHED_PROCESS
                        : start.NewConsole ? CREATE_NEW_CONSOLE
                                           : 0;
    const BOOL created =
        CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE, flags, nullptr,
                       directory.empty() ? nullptr : directory.c_str(), &startup, &process);
    const DWORD error = GetLastError();
    Close(input);
    Close(output);
    Close(errors);
    if (created == 0) {
        throw std::runtime_error("cannot start " + start.Program + ": " + ErrorText(error));
    }
    CloseHandle(process.hThread);
    started.Pid = process.dwProcessId;
    started.Process = reinterpret_cast<std::intptr_t>(process.hProcess);
}

// Ctrl+C goes to every process of a console: the test joins the program's for as long as it
// takes to send it, and lets it pass by itself.
// A program that has ended already is left as it is.
void Interrupt(const StartedProgram& started) {
    const auto process = reinterpret_cast<HANDLE>(started.Process);
    FreeConsole();
    while (AttachConsole(static_cast<DWORD>(started.Pid)) == 0) {
        if (WaitForSingleObject(process, 1) == WAIT_OBJECT_0) {
            return;
        }
    }
    SetConsoleCtrlHandler(nullptr, TRUE);
    const BOOL sent = GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
    const DWORD error = GetLastError();
    // Leaving the console again before the event has reached this process too would leave the
    // event to a process without one; it is only left once the program has gone.
    WaitForSingleObject(process, INFINITE);
    FreeConsole();
    SetConsoleCtrlHandler(nullptr, FALSE);
    if (sent == 0) {
        throw std::runtime_error("cannot send Ctrl+C: " +
                                 ErrorText(static_cast<SystemError>(error)));
    }
}

ProgramOutput FinishProgram(StartedProgram& started) {
    const auto process = reinterpret_cast<HANDLE>(started.Process);
    DWORD code = 0;
    if (WaitForSingleObject(process, INFINITE) != WAIT_OBJECT_0 ||
        GetExitCodeProcess(process, &code) == 0) {
        throw std::runtime_error("cannot wait for a program");
    }
    CloseHandle(process);
    started.Process = 0;
    ProgramOutput output;
    output.Code = static_cast<int>(code);
    output.Output = started.Output.Text();
    output.Errors = started.Errors.Text();
    output.Lines = SplitLines(output.Output);
    return output;
}

// Windows has no root, and no "nobody": the tests that need them are skipped there.
bool RunningAsRoot() {
    return false;
}

void OpenToEveryone(const fs::path&) {}

std::uint32_t NobodyUser() {
    throw std::logic_error("no user nobody on Windows");
}

std::uint32_t NobodyGroup() {
    throw std::logic_error("no user nobody on Windows");
}

SystemError FailingDiskError() {
    return ERROR_READ_FAULT;
}

std::string MissingFileText() {
    return ErrorText(ERROR_FILE_NOT_FOUND);
}

std::string MissingFolderText() {
    return ErrorText(ERROR_PATH_NOT_FOUND);
}

std::string FailingDiskText() {
    return ErrorText(ERROR_READ_FAULT);
}

std::string DirectoryTargetText() {
    return ErrorText(ERROR_ACCESS_DENIED);
}

std::vector<OutputTo> OutputsThatLoseWords() {
    return {OutputTo::BrokenPipe};
}

OpenFile OutputThatFails() {
    OpenFile input(reinterpret_cast<NativeFile>(CreateFileW(L"NUL", GENERIC_READ,
                                                            FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                            nullptr, OPEN_EXISTING, 0, nullptr)));
    if (!input.IsOpen()) {
        throw std::runtime_error("cannot open NUL");
    }
    return input;
}

std::string FailedOutputText() {
    return ErrorText(ERROR_ACCESS_DENIED);
}
