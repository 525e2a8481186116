// The system's file services, as the programs use them: open a source for reading, read at an
// offset, write everything, find out what a name stands for, make the temporary file beside a
// target, put it in the target's place, remove it. One implementation per system
// (file_io_posix.cpp, file_io_windows.cpp); nothing else in the project includes a system header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "util/byte_view.h"

// A descriptor on POSIX, a HANDLE on Windows.
using NativeFile = std::intptr_t;
inline constexpr NativeFile NoFile = -1;

// What failed, in the system's own numbering: errno on POSIX, GetLastError() on Windows.
// 0 is success.
using SystemError = int;

// The system's one-line text for an error ("No such file or directory").
std::string ErrorText(SystemError error);

// The system's numbers for the refusals the programs make themselves: a directory where a file
// is to be written, and a file the user may not write.
SystemError IsADirectoryError();
SystemError PermissionDeniedError();

// Whether a write failed because the reader of its pipe has gone ("| head" that had enough).
bool IsBrokenPipe(SystemError error);

// An open file, closed when the handle goes out of scope.
struct OpenFile {
    NativeFile Handle = NoFile;

    OpenFile() = default;
    explicit OpenFile(NativeFile handle) : Handle(handle) {}
    OpenFile(OpenFile&& other) noexcept : Handle(other.Handle) { other.Handle = NoFile; }
    OpenFile& operator=(OpenFile&& other) noexcept {
        if (this != &other) {
            static_cast<void>(Close());
            Handle = other.Handle;
            other.Handle = NoFile;
        }
        return *this;
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile() { static_cast<void>(Close()); }

    bool IsOpen() const { return Handle != NoFile; }
    // Closes the file; 0, or the error of a failed close. The file is gone either way.
    [[nodiscard]] SystemError Close();
};

// What a name stands for, links followed.
enum class NameKind : std::uint8_t {
    Missing,    // nothing of that name (a dangling link included)
    Regular,    // a regular file
    Directory,  // a directory
    Device,     // a character or block device, a FIFO or a socket: written into, never replaced
    Unknown,    // the name could not be looked at; Error says why
};

struct NameFacts {
    NameKind Kind = NameKind::Missing;
    SystemError Error = 0;  // for Unknown
    bool Writable = false;  // the running user may write it (for an existing name)
    // For a regular file: its permission bits, owner and group (POSIX; 0 on Windows).
    std::uint32_t Mode = 0;
    std::uint32_t Owner = 0;
    std::uint32_t Group = 0;
};

NameFacts LookAtName(const std::string& name);

enum class SourceStatus : std::uint8_t {
    Opened,
    CannotOpen,  // Error says why
    NotRegular,  // a directory, a device, a FIFO...: refused at once, never waited on
};

struct SourceFile {
    SourceStatus Status = SourceStatus::CannotOpen;
    SystemError Error = 0;
    OpenFile File;
    std::uint64_t Size = 0;  // at the open
};

// Opens a regular file for reading. Anything else is refused without waiting for it (a FIFO
// without a writer, a console) and without it becoming the process's controlling terminal.
SourceFile OpenSource(const std::string& name);

struct ReadResult {
    std::size_t Wanted = 0;
    std::size_t Got = 0;
    SystemError Error = 0;  // of a failed read; 0 when the read succeeded or met the end of file

    // All of it was there.
    bool Complete() const { return Got == Wanted; }
    // Short because the file ends, not because a read failed.
    bool EndOfFile() const { return Got < Wanted && Error == 0; }
};

// Reads up to `destination.size()` bytes from `offset`, going on after short reads until the
// end of the file or an error.
ReadResult ReadAt(const OpenFile& file, std::uint64_t offset, std::span<std::uint8_t> destination);

// Writes every byte of every piece, in order, going on after short writes. 0, or the error of
// the write that failed; a write that makes no progress counts as a full disk.
[[nodiscard]] SystemError WriteAll(NativeFile file, std::span<const ByteView> pieces);

// Writes text for a person to read, held as UTF-8: its bytes, except into a console that takes
// characters rather than bytes (a Windows console), which is given the characters themselves,
// so that a name shows as typed whatever the console's code page.
[[nodiscard]] SystemError WriteText(NativeFile file, std::string_view text);

// Where standard output and standard error go.
NativeFile StandardOutputFile();
NativeFile StandardErrorFile();

// Opens an existing device or FIFO to write into it.
[[nodiscard]] SystemError OpenToWriteInto(const std::string& name, OpenFile& file);

// A new file with a name of its own in the directory of `target`, created exclusively (never
// through a link planted under its name), holding nothing yet.
struct TemporaryFile {
    OpenFile File;
    std::string Name;
};

// The new file is watched (util/process.h) from the moment it exists: a signal or Ctrl+C that
// ends the run removes it. Its name must stay as it is until ForgetTemporary.
[[nodiscard]] SystemError CreateTemporaryBeside(const std::string& target, TemporaryFile& file);

// Gives an open file the mode bits `mode`, as they are (POSIX; nothing on Windows): which bits a
// target gets is the target-file plan's decision (util/target_file.h).
[[nodiscard]] SystemError SetPermissions(const OpenFile& file, std::uint32_t mode);

// The owner and group of an open file. Only a privileged user may give a file away, so callers
// take a refusal as the system's answer, not as a failure.
[[nodiscard]] SystemError SetOwner(const OpenFile& file, std::uint32_t owner, std::uint32_t group);

// Puts `temporary` in the place of `target`, replacing what is there in one step.
[[nodiscard]] SystemError ReplaceFile(const std::string& temporary, const std::string& target);

[[nodiscard]] SystemError RemoveFile(const std::string& name);

// The permission bits a newly created file gets (0666 less the umask on POSIX).
std::uint32_t NewFileMode();

// Test aid: from now on, every read that reaches `offset` or beyond fails with `error`, as a
// failing disk would. NoReadFault turns it off again (the default).
inline constexpr std::uint64_t NoReadFault = UINT64_MAX;
void InjectReadFault(std::uint64_t offset, SystemError error);
