// SPDX-License-Identifier: MIT
// The file services on Windows, through the wide-character API: names are held as UTF-8 and go to
// the system as UTF-16. Files are opened so that other programs may go on reading, writing,
// renaming and deleting them meanwhile, as they may on POSIX.
#include <algorithm>
#include <string>

#include "host/file_io.h"
#include "host/process.h"
#include "host/read_fault.h"
#include "host/windows_api.h"
#include "util/host_rules.h"
#include "util/path_name.h"
#include "util/temporary_name.h"
#include "util/wide_text.h"

namespace {

constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// The most one ReadFile, WriteFile or WriteConsoleW is asked to move: their counts are 32 bits,
// and a console takes a few thousand characters at a time.
constexpr DWORD LargestTransfer = DWORD{1} << 30;
constexpr std::size_t LargestConsoleWrite = 8192;

// Every name in a folder, for FindFirstFileExW.
constexpr std::string_view EveryName = "*";

// The characters of an error text that end a line or pad its end.
constexpr std::string_view LineBreaks = "\r\n";
constexpr std::string_view TrailingBlanks = " \r\n\t";

HANDLE HandleOf(NativeFile file) {
    return reinterpret_cast<HANDLE>(file);
}

NativeFile NativeOf(HANDLE handle) {
    return reinterpret_cast<NativeFile>(handle);
}

std::wstring Wide(std::string_view text) {
    const std::u16string wide = Utf16FromUtf8(text);
    return std::wstring(wide.begin(), wide.end());
}

// Names of this length and more may be beyond what Windows takes without its long form: MAX_PATH
// less the room of an 8.3 name, which is as far as a folder's name may go.
constexpr std::size_t LongNameLength = MAX_PATH - 12;
constexpr std::wstring_view LongPrefix = L"\\\\?\\";
constexpr std::wstring_view LongUncPrefix = L"\\\\?\\UNC\\";
constexpr std::wstring_view DevicePrefix = L"\\\\.\\";
constexpr std::wstring_view UncPrefix = L"\\\\";

std::string Narrow(std::wstring_view wide) {
    return Utf8FromUtf16(std::u16string(wide.begin(), wide.end()));
}

std::uint64_t Combine(DWORD high, DWORD low) {
    return (std::uint64_t{high} << 32) | low;
}

// What the attributes of a file on a disk say it is.
NameFacts FactsFromAttributes(DWORD attributes) {
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return {.Kind = NameKind::Directory};
    }
    // A read-only file is one the user may not write, whatever else would let a rename replace it
    // (an administrator's rename does).
    return {.Kind = NameKind::Regular,
            .WriteError = (attributes & FILE_ATTRIBUTE_READONLY) != 0 ? ERROR_ACCESS_DENIED : 0};
}

// The whole path of the temporary file of that name in the target's folder.
std::string InFolder(const TargetFolder& folder, const std::string& name) {
    return folder.Path + name;
}

// Whether the handle is a console, which takes characters rather than bytes.
bool IsConsole(HANDLE handle) {
    DWORD mode = 0;
    return GetConsoleMode(handle, &mode) != 0;
}

// What one ReadFile came to: the bytes it read, or the error that is not the end of the file
// (ERROR_HANDLE_EOF, or ERROR_BROKEN_PIPE from a pipe whose writer has closed it).
struct ReadOnce {
    DWORD Got = 0;
    DWORD Error = 0;
};

ReadOnce ReadOnceInto(const OpenFile& file, std::span<std::uint8_t> into, OVERLAPPED* place) {
    const auto wanted = static_cast<DWORD>(std::min<std::size_t>(into.size(), LargestTransfer));
    ReadOnce once;
    if (ReadFile(HandleOf(file.Handle), into.data(), wanted, &once.Got, place) == 0) {
        const DWORD error = GetLastError();
        once.Got = 0;
        once.Error = error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE ? 0 : error;
    }
    return once;
}

// Reads into `destination` until it is full, the file ends or a read fails: `read_once(done)`
// reads once into what is left after `done` bytes.
template <typename Read>
ReadResult ReadWhole(std::span<std::uint8_t> destination, const Read& read_once) {
    ReadResult result{.Wanted = destination.size()};
    while (result.Got < result.Wanted) {
        const ReadOnce once = read_once(result.Got);
        if (once.Error != 0) {
            result.Error = static_cast<SystemError>(once.Error);
            break;
        }
        if (once.Got == 0) {
            break;
        }
        result.Got += once.Got;
    }
    return result;
}

// A handle of the process's own, duplicated so that it can be closed as any file is.
OpenFile Duplicated(DWORD standard) {
    HANDLE copy = nullptr;
    const HANDLE process = GetCurrentProcess();
    if (DuplicateHandle(process, GetStdHandle(standard), process, &copy, 0, FALSE,
                        DUPLICATE_SAME_ACCESS) == 0) {
        return OpenFile{};
    }
    return OpenFile(NativeOf(copy));
}

SystemError WriteConsoleCharacters(HANDLE console, std::string_view text) {
    const std::wstring wide = Wide(text);
    std::wstring_view rest = wide;
    while (!rest.empty()) {
        std::size_t count = std::min(rest.size(), LargestConsoleWrite);
        // A surrogate pair stays in one piece.
        if (count < rest.size() && IsHighSurrogate(rest[count - 1])) {
            --count;
        }
        DWORD written = 0;
        if (WriteConsoleW(console, rest.data(), static_cast<DWORD>(count), &written, nullptr) ==
            0) {
            return static_cast<SystemError>(GetLastError());
        }
        if (written == 0) {
            return ERROR_WRITE_FAULT;
        }
        rest.remove_prefix(std::min<std::size_t>(written, rest.size()));
    }
    return 0;
}

}  // namespace

// The name as a whole path of Windows' own, for a file or folder of any length: of the usual form
// where the system takes it so, and where it may be too long (past MAX_PATH, which only a machine
// with long paths enabled takes), the long form "\\?\C:\..." or "\\?\UNC\server\share\...",
// which takes a path as it is: so it is made whole first, "/" turned into "\" and "." and ".."
// taken out, as Windows itself does with a name of the usual form.
std::wstring WidePath(std::string_view name) {
    std::wstring wide = Wide(name);
    if (wide.size() < LongNameLength || wide.starts_with(LongPrefix) ||
        wide.starts_with(DevicePrefix)) {
        return wide;
    }
    std::wstring whole(wide.size() + MAX_PATH, L'\0');
    DWORD length =
        GetFullPathNameW(wide.c_str(), static_cast<DWORD>(whole.size()), whole.data(), nullptr);
    if (length >= whole.size()) {
        whole.resize(length);
        length =
            GetFullPathNameW(wide.c_str(), static_cast<DWORD>(whole.size()), whole.data(), nullptr);
    }
    if (length == 0 || length >= whole.size()) {
        return wide;
    }
    whole.resize(length);
    if (whole.starts_with(LongPrefix) || whole.starts_with(DevicePrefix)) {
        return whole;
    }
    if (whole.starts_with(UncPrefix)) {
        return std::wstring(LongUncPrefix) + whole.substr(UncPrefix.size());
    }
    return std::wstring(LongPrefix) + whole;
}

std::string ErrorText(SystemError error) {
    wchar_t* buffer = nullptr;
    // The system's own text, in the user's language; a long one comes without its line breaks.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
            FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_MAX_WIDTH_MASK,
        nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    std::string text;
    if (length != 0 && buffer != nullptr) {
        text = Narrow(std::wstring_view(buffer, length));
    }
    LocalFree(buffer);
    // One line, whatever the message table holds.
    std::replace_if(
        text.begin(), text.end(), [](char c) { return LineBreaks.find(c) != LineBreaks.npos; },
        ' ');
    const std::size_t end = text.find_last_not_of(TrailingBlanks);
    text.erase(end == std::string::npos ? 0 : end + 1);
    if (text.empty()) {
        text = "system error " + std::to_string(error);
    }
    return text;
}

// Windows itself answers a write into a directory with "access denied".
SystemError IsADirectoryError() {
    return ERROR_ACCESS_DENIED;
}

bool IsMissing(SystemError error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// A pipe whose reader has closed it, is closing it, or (wine's answer to "| head") has left it.
bool IsBrokenPipe(SystemError error) {
    return error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA ||
           error == ERROR_PIPE_NOT_CONNECTED;
}

SystemError OpenFile::Close() {
    if (Handle == NoFile) {
        return 0;
    }
    const BOOL closed = CloseHandle(HandleOf(Handle));
    Handle = NoFile;
    return closed != 0 ? 0 : static_cast<SystemError>(GetLastError());
}

// A file has no name of its own that would say it is the output's: "-" alone is.
bool IsStandardOutput(const std::string& name) {
    return name == StandardStreamName;
}

bool IsFolder(const std::string& name) {
    const DWORD attributes = GetFileAttributesW(WidePath(name).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

FolderListing ListFolder(const std::string& folder) {
    FolderListing listing;
    // The long names alone: the system's own matching would also take the short 8.3 names.
    std::string every = folder;
    if (!every.empty() && !NamesAFolderByItsForm(every)) {
        every += HostSeparator;
    }
    every += EveryName;
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileExW(WidePath(every).c_str(), FindExInfoBasic, &found,
                                           FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) {
        listing.Error = static_cast<SystemError>(GetLastError());
        return listing;
    }
    do {
        const std::string name = Narrow(found.cFileName);
        if (name == "." || name == "..") {
            continue;
        }
        const DWORD attributes = found.dwFileAttributes;
        EntryKind kind = EntryKind::File;
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            // A junction or a link to a folder is not gone into.
            kind = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? EntryKind::Other
                                                                    : EntryKind::Folder;
        }
        listing.Entries.push_back(
            {.Name = name,
             .Kind = kind,
             .Hidden = (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0});
    } while (FindNextFileW(search, &found) != 0);
    const DWORD error = GetLastError();
    FindClose(search);
    if (error != ERROR_NO_MORE_FILES) {
        listing.Error = static_cast<SystemError>(error);
    }
    std::vector<std::pair<std::string, FolderEntry>> keyed;
    keyed.reserve(listing.Entries.size());
    for (FolderEntry& entry : listing.Entries) {
        std::string key = FoldedCase(entry.Name);
        keyed.emplace_back(std::move(key), std::move(entry));
    }
    std::sort(keyed.begin(), keyed.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    listing.Entries.clear();
    for (auto& [key, entry] : keyed) {
        listing.Entries.push_back(std::move(entry));
    }
    return listing;
}

std::string FoldedCase(std::string_view name) {
    const std::wstring wide = Wide(name);
    if (wide.empty()) {
        return {};
    }
    // Windows' own upper case of every letter, as its file systems compare names.
    std::wstring upper(wide.size(), L'\0');
    const int length = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.c_str(),
                                     static_cast<int>(wide.size()), upper.data(),
                                     static_cast<int>(upper.size()), nullptr, nullptr, 0);
    if (length <= 0) {
        return std::string(name);
    }
    upper.resize(static_cast<std::size_t>(length));
    return Narrow(upper);
}

bool IsSameFile(const std::string& a, const std::string& b) {
    // Opened without any access, only to ask which file each is.
    const auto identity = [](const std::string& name, BY_HANDLE_FILE_INFORMATION& information) {
        const OpenFile file(
            NativeOf(CreateFileW(WidePath(name).c_str(), 0, ShareAll, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS, nullptr)));
        return file.IsOpen() &&
               GetFileInformationByHandle(HandleOf(file.Handle), &information) != 0;
    };
    BY_HANDLE_FILE_INFORMATION first{};
    BY_HANDLE_FILE_INFORMATION second{};
    return identity(a, first) && identity(b, second) &&
           first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
           first.nFileIndexHigh == second.nFileIndexHigh &&
           first.nFileIndexLow == second.nFileIndexLow;
}

SystemError MakeFolder(const std::string& name) {
    if (CreateDirectoryW(WidePath(name).c_str(), nullptr) != 0) {
        return 0;
    }
    const DWORD error = GetLastError();
    return error == ERROR_ALREADY_EXISTS && IsFolder(name) ? 0 : static_cast<SystemError>(error);
}

SystemError OpenTargetFolder(const std::string& target, TargetFolder& folder) {
    const std::size_t leaf = LastComponentStart(target);
    folder.Name = target;
    folder.Path = target.substr(0, leaf);
    folder.Leaf = target.substr(leaf);
    return 0;
}

NameFacts LookInFolder(const TargetFolder& folder) {
    if (folder.Name == StandardStreamName) {
        return {.Kind = NameKind::Stream, .StandardStream = StandardOutputFile()};
    }
    if (folder.Leaf.empty()) {
        return {.Kind = NameKind::Directory};
    }
    // CON, COM1.mod: a console or a port in every folder, which only an open would find out.
    if (IsReservedDeviceName(folder.Leaf)) {
        return {.Kind = NameKind::Terminal};
    }
    const std::wstring wide = WidePath(folder.Name);
    // Opened without any access, only to ask what it is: that neither disturbs a device nor
    // conflicts with a program that holds the file open. Backup semantics let a directory open,
    // and a link is followed: a symbolic link takes a privilege to make.
    const OpenFile file(NativeOf(CreateFileW(wide.c_str(), 0, ShareAll, nullptr, OPEN_EXISTING,
                                             FILE_FLAG_BACKUP_SEMANTICS, nullptr)));
    if (!file.IsOpen()) {
        const DWORD error = GetLastError();
        if (IsMissing(static_cast<SystemError>(error))) {
            return {.Kind = NameKind::Missing};
        }
        // Something that cannot even be opened like this may still tell its attributes.
        const DWORD attributes = GetFileAttributesW(wide.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            return {.Kind = NameKind::Unknown, .Error = static_cast<SystemError>(error)};
        }
        return FactsFromAttributes(attributes);
    }
    switch (GetFileType(HandleOf(file.Handle))) {
        case FILE_TYPE_DISK:
            break;
        case FILE_TYPE_CHAR:
        case FILE_TYPE_PIPE:
            return {.Kind = NameKind::Stream};
        default:
            return {.Kind = NameKind::Unknown, .Error = ERROR_INVALID_FUNCTION};
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (GetFileInformationByHandle(HandleOf(file.Handle), &information) == 0) {
        return {.Kind = NameKind::Unknown, .Error = static_cast<SystemError>(GetLastError())};
    }
    return FactsFromAttributes(information.dwFileAttributes);
}

NameFacts LookAtTargetName(const std::string& name) {
    TargetFolder folder;
    static_cast<void>(OpenTargetFolder(name, folder));
    return LookInFolder(folder);
}

bool NamesAHeldStream(std::string_view name) {
    return name == StandardStreamName;
}

SourceFile OpenSource(const std::string& name) {
    SourceFile source;
    // Standard input, whatever it is: a pipe, a file, NUL; never the console.
    if (NamesAHeldStream(name)) {
        source.File = Duplicated(STD_INPUT_HANDLE);
        if (!source.File.IsOpen()) {
            source.Error = static_cast<SystemError>(GetLastError());
            return source;
        }
        if (IsConsole(HandleOf(source.File.Handle))) {
            source.Status = SourceStatus::Terminal;
            source.File = OpenFile{};
            return source;
        }
        source.Status = SourceStatus::Opened;
        source.InTurn = true;
        return source;
    }
    // CON, COM1.MOD: a console or a port in every folder, never a file, and not opened to be
    // told apart (an open of a port may wait for it).
    if (IsReservedDeviceName(std::string_view(name).substr(LastComponentStart(name)))) {
        source.Status = SourceStatus::NotRegular;
        return source;
    }
    // Opening a console, a serial port or a pipe never waits; only reading would, and nothing but
    // a file on a disk is read. Backup semantics let a directory open, to be told apart.
    source.File =
        OpenFile(NativeOf(CreateFileW(WidePath(name).c_str(), GENERIC_READ, ShareAll, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)));
    if (!source.File.IsOpen()) {
        source.Error = static_cast<SystemError>(GetLastError());
        return source;
    }
    if (GetFileType(HandleOf(source.File.Handle)) != FILE_TYPE_DISK) {
        source.Status = SourceStatus::NotRegular;
        source.File = OpenFile{};
        return source;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (GetFileInformationByHandle(HandleOf(source.File.Handle), &information) == 0) {
        source.Error = static_cast<SystemError>(GetLastError());
        source.File = OpenFile{};
        return source;
    }
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        source.Status = SourceStatus::NotRegular;
        source.File = OpenFile{};
        return source;
    }
    source.Status = SourceStatus::Opened;
    source.Size = Combine(information.nFileSizeHigh, information.nFileSizeLow);
    return source;
}

ReadResult ReadAt(const OpenFile& file, std::uint64_t offset, std::span<std::uint8_t> destination) {
    return ReadWhole(destination, [&](std::size_t done) -> ReadOnce {
        const std::uint64_t at = offset + done;
        const ReadFaultLimit limit = LimitByReadFault(at, destination.size() - done);
        if (limit.Readable == 0) {
            return {.Got = 0, .Error = static_cast<DWORD>(limit.Error)};
        }
        // The offset goes with each read, as pread's does.
        OVERLAPPED place{};
        place.Offset = static_cast<DWORD>(at);
        place.OffsetHigh = static_cast<DWORD>(at >> 32);
        return ReadOnceInto(file, destination.subspan(done, limit.Readable), &place);
    });
}

ReadResult ReadNext(const OpenFile& file, std::span<std::uint8_t> destination) {
    return ReadWhole(destination, [&](std::size_t done) {
        return ReadOnceInto(file, destination.subspan(done), nullptr);
    });
}

SystemError WriteAll(NativeFile file, std::span<const ByteView> pieces) {
    for (ByteView piece : pieces) {
        while (!piece.empty()) {
            const auto wanted =
                static_cast<DWORD>(std::min<std::size_t>(piece.size(), LargestTransfer));
            DWORD written = 0;
            if (WriteFile(HandleOf(file), piece.data(), wanted, &written, nullptr) == 0) {
                return static_cast<SystemError>(GetLastError());
            }
            if (written == 0) {
                return ERROR_DISK_FULL;
            }
            piece = piece.subspan(std::min<std::size_t>(written, piece.size()));
        }
    }
    return 0;
}

SystemError WriteText(NativeFile file, std::string_view text) {
    // A program started without any standard handle (by a launcher, with no console) has nowhere
    // to write to: that is nothing lost.
    if (HandleOf(file) == nullptr) {
        return 0;
    }
    if (IsConsole(HandleOf(file))) {
        return WriteConsoleCharacters(HandleOf(file), text);
    }
    const ByteView piece(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    return WriteAll(file, std::span(&piece, 1));
}

NativeFile StandardOutputFile() {
    return NativeOf(GetStdHandle(STD_OUTPUT_HANDLE));
}

NativeFile StandardErrorFile() {
    return NativeOf(GetStdHandle(STD_ERROR_HANDLE));
}

SystemError OpenStream(const TargetFolder& folder, const NameFacts& facts, OpenFile& file,
                       OpenedAs& opened) {
    // Standard output, whatever it is: a pipe, a file, NUL; never the console.
    if (facts.StandardStream != NoFile) {
        file = Duplicated(STD_OUTPUT_HANDLE);
        if (!file.IsOpen()) {
            return static_cast<SystemError>(GetLastError());
        }
        opened = IsConsole(HandleOf(file.Handle)) ? OpenedAs::Terminal : OpenedAs::Stream;
        return 0;
    }
    file = OpenFile(NativeOf(CreateFileW(WidePath(folder.Name).c_str(), GENERIC_WRITE,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                         FILE_ATTRIBUTE_NORMAL, nullptr)));
    if (!file.IsOpen()) {
        return static_cast<SystemError>(GetLastError());
    }
    switch (GetFileType(HandleOf(file.Handle))) {
        case FILE_TYPE_CHAR:
            opened = IsConsole(HandleOf(file.Handle)) ? OpenedAs::Terminal : OpenedAs::Stream;
            break;
        case FILE_TYPE_PIPE:
            opened = OpenedAs::Stream;
            break;
        default:
            opened = OpenedAs::Other;
            break;
    }
    return opened == OpenedAs::Stream ? 0 : file.Close();
}

SystemError CreateTemporary(const TargetFolder& folder, std::uint32_t, TemporaryFile& file) {
    std::uint64_t state = TemporaryNameSeed();
    DWORD error = ERROR_FILE_EXISTS;
    // Ctrl+C must find the new file watched from the moment it exists, or it stays behind: the
    // console's handler waits from before it is created until its name is watched.
    HoldEndingSignals();
    for (int attempt = 0;
         attempt < TemporaryNameAttempts && IsNameTaken(static_cast<SystemError>(error));
         ++attempt) {
        file.Watched = {.Folder = NoFile, .Name = InFolder(folder, NextTemporaryName(state))};
        // CREATE_NEW makes the file itself, never opening what a planted link points to. Shared
        // for deletion, so that an interrupt can remove it while it is being written.
        file.File = OpenFile(
            NativeOf(CreateFileW(WidePath(file.Watched.Name).c_str(), GENERIC_WRITE, ShareAll,
                                 nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr)));
        error = file.File.IsOpen() ? ERROR_SUCCESS : GetLastError();
    }
    if (error == ERROR_SUCCESS) {
        WatchTemporary(file.Watched);
    }
    ReleaseEndingSignals();
    return static_cast<SystemError>(error);
}

// A new file takes its access rights from its folder, as every file made there does: there are
// no permission bits to carry over, and no owner to give away.
SystemError GiveOwnership(const OpenFile&, std::uint32_t, std::uint32_t) {
    return 0;
}

SystemError SetPermissions(const OpenFile&, std::uint32_t) {
    return 0;
}

// A new file takes its rights from its folder: no ACL is carried from the file it replaces.
SystemError SetAccessAcl(const OpenFile&, std::span<const std::uint8_t>) {
    return 0;
}

SystemError SyncFile(const OpenFile& file) {
    return FlushFileBuffers(HandleOf(file.Handle)) != 0 ? 0
                                                        : static_cast<SystemError>(GetLastError());
}

SystemError PutInPlace(const TargetFolder& folder, const TemporaryFile& temporary, bool replace) {
    // A target that another program holds open, or that is a directory, is refused here; one
    // that exists, where nothing is to be replaced, too, whatever the case of its name.
    const DWORD flags = replace ? MOVEFILE_REPLACE_EXISTING : 0;
    return MoveFileExW(WidePath(temporary.Watched.Name).c_str(), WidePath(folder.Name).c_str(),
                       flags) != 0
               ? 0
               : static_cast<SystemError>(GetLastError());
}

bool IsNameTaken(SystemError error) {
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
}

SystemError RemoveTemporary(const TargetFolder&, const TemporaryFile& temporary) {
    return DeleteFileW(WidePath(temporary.Watched.Name).c_str()) != 0
               ? 0
               : static_cast<SystemError>(GetLastError());
}

// The move of a flushed file is the file system's own to make durable: there is no folder to
// flush.
SystemError SyncFolder(const TargetFolder&) {
    return 0;
}

std::uint64_t TemporaryNameSeed() {
    LARGE_INTEGER counter{};
    QueryPerformanceCounter(&counter);
    return static_cast<std::uint64_t>(counter.QuadPart) ^
           (std::uint64_t{GetCurrentProcessId()} << 32) ^ GetTickCount64();
}
