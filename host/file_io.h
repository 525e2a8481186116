// SPDX-License-Identifier: MIT
// The system's file services, as the programs use them: open a source for reading, read at an
// offset, write everything, find out what a name stands for, make the temporary file beside a
// target, put it in the target's place, remove it. One implementation per system
// (file_io_posix.cpp, file_io_windows.cpp). Of the programs' code, host/ alone includes a system
// header, and the library takes nothing from it; tests, fuzz targets, benchmarks and examples may
// include one too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "util/byte_view.h"

// A descriptor on POSIX, a HANDLE on Windows.
using NativeFile = std::intptr_t;
inline constexpr NativeFile NoFile = -1;

// What failed, in the system's own numbering: errno on POSIX, GetLastError() on Windows.
// 0 is success.
using SystemError = int;

// The system's one-line text for an error ("No such file or directory").
std::string ErrorText(SystemError error);

// The system's number for a directory where a file is to be written, which the target writer
// refuses itself.
SystemError IsADirectoryError();

// Whether an open failed because nothing of that name exists (no such file, or no such folder
// on the way to it), as opposed to one that exists and could not be opened.
bool IsMissing(SystemError error);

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

enum class SourceStatus : std::uint8_t {
    Opened,
    CannotOpen,  // Error says why
    NotRegular,  // a directory, a device, a FIFO...: refused at once, never waited on
    Terminal,    // a standard stream that is a terminal or console: a module is never read there
};

struct SourceFile {
    SourceStatus Status = SourceStatus::CannotOpen;
    SystemError Error = 0;
    OpenFile File;
    std::uint64_t Size = 0;  // at the open; for a file read in turn, not known (0)
    // Whether the file is read in turn, from where it stands to its end (ReadNext), its size
    // known only then: a pipe, a socket, a device named as a stream, or a file whose size the
    // system gives as 0 (a file of /proc or /sys, made as it is read).
    bool InTurn = false;
};

// The name that stands for the process's own standard stream, as most tools take it: standard
// input where a source is opened, standard output where a target is written. A file of that name
// is "./-".
inline constexpr std::string_view StandardStreamName = "-";

// Whether a name stands for a stream that the process already holds, whatever the disk says:
// "-", and on POSIX /dev/stdin, /dev/stdout, /dev/stderr, /dev/fd/N and /proc/self/fd/N (what a
// shell's process substitution hands over). Such a name is taken as typed, never given an
// extension.
bool NamesAHeldStream(std::string_view name);

// Opens a regular file for reading. Anything else is refused without waiting for it (a FIFO
// without a writer, a console) and without it becoming the process's controlling terminal, but
// a name that stands for a stream the process holds (NamesAHeldStream) is that stream, read in
// turn: a pipe, a socket, a file, a device; never a terminal or a folder.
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

// Reads the next bytes of a file read in turn (SourceFile::InTurn), up to `destination.size()`,
// going on after short reads until the end or an error.
ReadResult ReadNext(const OpenFile& file, std::span<std::uint8_t> destination);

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

// Whether a target of that name is the very file that standard output is: "-" and the names of
// the descriptor (/dev/stdout, /dev/fd/1), and on POSIX any name that holds the file, FIFO or
// device that the output was sent to (a link, which the target writer replaces, is not followed).
bool IsStandardOutput(const std::string& name);

// A file name as the programs' name rules see it, by the host's rules, links followed: whether it
// names a folder that exists (a target given as a folder, a folder of sources).
bool IsFolder(const std::string& name);

// What a name in a folder is, as a listing of the folder sees it: a link to a file is a file, a
// link to a folder (a junction on Windows) is never gone into.
enum class EntryKind : std::uint8_t {
    File,    // a regular file, or a link to one
    Folder,  // a folder itself
    Other,   // a link to a folder, a device, a FIFO, a socket, a dangling link
};

struct FolderEntry {
    std::string Name;  // the last component
    EntryKind Kind = EntryKind::Other;
    // Windows: a hidden or system file, which the system's own commands (dir, copy) pass over.
    bool Hidden = false;
};

struct FolderListing {
    SystemError Error = 0;  // why the folder could not be listed
    std::vector<FolderEntry> Entries;
};

// Every name in `folder` ("" for the current one) but "." and "..", in name order: the order of
// their bytes, or where case does not count the order of their folded names (FoldedCase).
FolderListing ListFolder(const std::string& folder);

// A name with every letter in one case, as the system compares names where case does not count
// (Windows, for every letter and not only ASCII's: "Ü" and "ü" are one); the name itself where
// case counts.
std::string FoldedCase(std::string_view name);

// Whether two names stand for one file now: the same name, or two links of one file.
bool IsSameFile(const std::string& a, const std::string& b);

// Makes a folder; 0 also when a folder of that name is there already.
[[nodiscard]] SystemError MakeFolder(const std::string& name);

// The target's side: what the target writer (host/target_file.h) does with the system, step by
// step, each step in the target's folder as it was opened once.

// A target's folder, opened once for the whole write, and the target's name in it. On POSIX
// every step happens relative to the folder's descriptor, so that a folder on the path that is
// swapped for a link meanwhile cannot split one write over two folders; on Windows, where a
// symbolic link takes a privilege to make, names are whole paths.
// What the folder itself allows, as the target writer's plan needs it.
struct FolderFacts {
    // 0 when the folder was opened so that it can be synced (read access); otherwise why not: a
    // folder that may be searched and written but not read is still one to write in.
    SystemError SyncError = 0;
    // The folder takes new names but gives none up (Linux's append-only attribute, chattr +a):
    // a file made there can be neither renamed into place nor removed again.
    bool AppendOnly = false;
};

struct TargetFolder {
    OpenFile Folder;   // POSIX: the folder; Windows: none
    std::string Name;  // the target as given
    std::string Path;  // the folder part of Name, up to its last separator ("" for the current)
    std::string Leaf;  // the last component
    FolderFacts Facts;
};

[[nodiscard]] SystemError OpenTargetFolder(const std::string& target, TargetFolder& folder);

// What a target's name holds: the name itself, a link is not followed.
enum class NameKind : std::uint8_t {
    Missing,    // nothing of that name
    Regular,    // a regular file
    Directory,  // a directory
    Link,       // a symbolic link, dangling or not: a name of its own, whatever it points to
    Stream,     // a FIFO, a character device, or a standard stream by its name: written into
    Terminal,   // a name that always stands for a console or a port (Windows: CON, COM1...)
    Node,       // a block device or a socket: neither written into nor replaced
    Unknown,    // the name could not be looked at; Error says why
};

struct NameFacts {
    NameKind Kind = NameKind::Missing;
    SystemError Error = 0;  // for Unknown
    // For a regular file: 0 when the running user may write it, or why not (no permission, a
    // read-only file system).
    SystemError WriteError = 0;
    // For a regular file: its permission bits, owner and group (POSIX; 0 on Windows).
    std::uint32_t Mode = 0;
    std::uint32_t Owner = 0;
    std::uint32_t Group = 0;
    // For a regular file: its access ACL as the system keeps it (Linux's
    // system.posix_acl_access), empty when it has none or the system knows no ACLs; AclError,
    // when not 0, says why it could not be read.
    std::vector<std::uint8_t> Acl{};
    SystemError AclError = 0;
    // For a regular file: attributes that keep it from being replaced (Linux's immutable or
    // append-only, chattr +i or +a), whoever asks.
    bool Unreplaceable = false;
    // For a stream that a name of the system stands for (/dev/stdout): the process's own.
    NativeFile StandardStream = NoFile;
};

NameFacts LookInFolder(const TargetFolder& folder);

// The same look for the name rules, which need no folder kept open: what a target name holds.
NameFacts LookAtTargetName(const std::string& name);

// What a stream opened to be written into turned out to be.
enum class OpenedAs : std::uint8_t {
    Stream,    // a FIFO, a pipe, a device, a standard stream: written into
    Terminal,  // a terminal or console
    Unread,    // a FIFO that no process has open to read: nothing would ever take the bytes
    Other,     // something else has taken the name since it was looked at
};

// Opens the stream that LookInFolder found at the target's name, to write into it: without
// following a link that has taken the name meanwhile, without waiting for a device or for a
// FIFO's reader, and without it becoming the process's controlling terminal. `opened` says what
// the open file is.
[[nodiscard]] SystemError OpenStream(const TargetFolder& folder, const NameFacts& facts,
                                     OpenFile& file, OpenedAs& opened);

// A new file with a name of its own (util/temporary_name.h) in the target's folder, created
// exclusively, so never through a link planted under its name, with the permission bits `mode`
// less what the system takes away from any new file there (the umask, a folder's default ACL).
// It is watched (host/process.h) from the moment it exists: a signal or Ctrl+C that ends the run
// removes it.
// A file as a signal handler removes it: its name in its folder (on POSIX the folder's
// descriptor and the last component; on Windows no folder, and the whole path).
struct WatchedName {
    NativeFile Folder = NoFile;
    std::string Name;
};

struct TemporaryFile {
    OpenFile File;
    WatchedName Watched;  // as the handler removes it; stays as it is until ForgetTemporary
};

[[nodiscard]] SystemError CreateTemporary(const TargetFolder& folder, std::uint32_t mode,
                                          TemporaryFile& file);

// Gives an open file the owner and group; where the owner cannot be given (only a privileged
// user may give a file away), the group alone. 0, or the error of the group's change. POSIX;
// nothing on Windows.
[[nodiscard]] SystemError GiveOwnership(const OpenFile& file, std::uint32_t owner,
                                        std::uint32_t group);

// Gives an open file the mode bits `mode`, as they are (POSIX; nothing on Windows).
[[nodiscard]] SystemError SetPermissions(const OpenFile& file, std::uint32_t mode);

// Gives an open file the access ACL `acl`, as LookInFolder read it from another file; an empty
// one takes away any access ACL the file has (one a folder's default ACL gave it). 0, or why
// not; on a system that knows no ACLs, nothing to do.
[[nodiscard]] SystemError SetAccessAcl(const OpenFile& file, std::span<const std::uint8_t> acl);

// Makes what was written into the file durable on its disk.
[[nodiscard]] SystemError SyncFile(const OpenFile& file);

// Puts the temporary file in the target's place in one step: replacing what is there, or, when
// `replace` is false, only where the name is free, failing with the error IsNameTaken knows.
[[nodiscard]] SystemError PutInPlace(const TargetFolder& folder, const TemporaryFile& temporary,
                                     bool replace);
bool IsNameTaken(SystemError error);

[[nodiscard]] SystemError RemoveTemporary(const TargetFolder& folder,
                                          const TemporaryFile& temporary);

// Makes the folder's list of names durable: the rename of a synced file.
[[nodiscard]] SystemError SyncFolder(const TargetFolder& folder);

// A seed for the temporary names that differs from run to run and from process to process.
std::uint64_t TemporaryNameSeed();

// Test aid: from now on, every read that reaches `offset` or beyond fails with `error`, as a
// failing disk would. NoReadFault turns it off again (the default).
inline constexpr std::uint64_t NoReadFault = UINT64_MAX;
void InjectReadFault(std::uint64_t offset, SystemError error);
