// SPDX-License-Identifier: MIT
// The file services on a POSIX system.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "host/file_io.h"
#include "host/process.h"
#include "host/read_fault.h"
#include "util/host_rules.h"
#include "util/path_name.h"
#include "util/temporary_name.h"

namespace {

// Pieces handed to one writev; the rest go out in the next.
constexpr std::size_t PiecesPerWrite = 64;
static_assert(PiecesPerWrite <= IOV_MAX);

int Descriptor(const OpenFile& file) {
    return static_cast<int>(file.Handle);
}

// Steps over what a writev wrote: the pieces that went out whole and the start of the one that
// went out in part.
void StepOver(std::span<const ByteView>& pieces, ByteView& partial, std::size_t written) {
    while (written > 0 && (!partial.empty() || !pieces.empty())) {
        const std::size_t here = std::min(written, partial.size());
        partial = partial.subspan(here);
        written -= here;
        if (partial.empty() && !pieces.empty()) {
            partial = pieces.front();
            pieces = pieces.subspan(1);
        }
    }
}

// The names under which the system offers a process its own standard streams, as shells and awk
// know them. A target of such a name is that stream, whatever is open there: a pipe, a socket or
// the file that the output was sent to.
struct StreamName {
    std::string_view Name;
    int Descriptor;
};
constexpr StreamName StandardStreamNames[] = {
    {"/dev/stdin", STDIN_FILENO}, {"/dev/stdout", STDOUT_FILENO}, {"/dev/stderr", STDERR_FILENO},
    {"/dev/fd/0", STDIN_FILENO},  {"/dev/fd/1", STDOUT_FILENO},   {"/dev/fd/2", STDERR_FILENO},
};

constexpr const char* CurrentFolder = ".";
constexpr int StreamOpenFlags = O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;

int FolderOf(const TargetFolder& folder) {
    return static_cast<int>(folder.Folder.Handle);
}

// What an open stream is: a terminal, a FIFO or character device, or anything else.
OpenedAs KindOfOpened(int descriptor, bool any_file) {
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
        return OpenedAs::Other;
    }
    if (::isatty(descriptor)) {
        return OpenedAs::Terminal;
    }
    return any_file || S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode) ? OpenedAs::Stream
                                                                           : OpenedAs::Other;
}

}  // namespace

std::string ErrorText(SystemError error) {
    return std::strerror(error);
}

SystemError IsADirectoryError() {
    return EISDIR;
}

bool IsMissing(SystemError error) {
    return error == ENOENT || error == ENOTDIR;
}

bool IsBrokenPipe(SystemError error) {
    return error == EPIPE;
}

SystemError OpenFile::Close() {
    if (Handle == NoFile) {
        return 0;
    }
    const int result = ::close(Descriptor(*this));
    Handle = NoFile;
    // The descriptor is gone even when close reports an error; EINTR is not retried.
    return result == 0 ? 0 : errno;
}

SourceFile OpenSource(const std::string& name) {
    SourceFile source;
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer, O_NOCTTY keeps a terminal
    // from becoming the controlling one; neither changes anything for a regular file.
    source.File = OpenFile(::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!source.File.IsOpen()) {
        source.Error = errno;
        return source;
    }
    struct stat status {};
    if (::fstat(Descriptor(source.File), &status) != 0) {
        source.Error = errno;
        source.File = OpenFile{};
        return source;
    }
    if (!S_ISREG(status.st_mode)) {
        source.Status = SourceStatus::NotRegular;
        source.File = OpenFile{};
        return source;
    }
    source.Status = SourceStatus::Opened;
    source.Size = static_cast<std::uint64_t>(status.st_size);
    return source;
}

ReadResult ReadAt(const OpenFile& file, std::uint64_t offset, std::span<std::uint8_t> destination) {
    ReadResult result{.Wanted = destination.size()};
    while (result.Got < result.Wanted) {
        const std::uint64_t at = offset + result.Got;
        const ReadFaultLimit limit = LimitByReadFault(at, result.Wanted - result.Got);
        if (limit.Readable == 0) {
            result.Error = limit.Error;
            break;
        }
        const ssize_t got = ::pread(Descriptor(file), destination.data() + result.Got,
                                    limit.Readable, static_cast<off_t>(at));
        if (got > 0) {
            result.Got += static_cast<std::size_t>(got);
        } else if (got == 0) {
            break;
        } else if (errno != EINTR) {
            result.Error = errno;
            break;
        }
    }
    return result;
}

SystemError WriteAll(NativeFile file, std::span<const ByteView> pieces) {
    ByteView partial;
    while (!partial.empty() || !pieces.empty()) {
        if (partial.empty()) {
            partial = pieces.front();
            pieces = pieces.subspan(1);
            continue;
        }
        std::array<iovec, PiecesPerWrite> batch;
        std::size_t count = 0;
        // iovec has no const form; writev only reads the bytes.
        batch[count++] = {const_cast<std::uint8_t*>(partial.data()), partial.size()};
        for (std::size_t i = 0; i < pieces.size() && count < batch.size(); ++i) {
            batch[count++] = {const_cast<std::uint8_t*>(pieces[i].data()), pieces[i].size()};
        }
        const ssize_t written =
            ::writev(static_cast<int>(file), batch.data(), static_cast<int>(count));
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        if (written == 0) {
            return ENOSPC;
        }
        StepOver(pieces, partial, static_cast<std::size_t>(written));
    }
    return 0;
}

SystemError WriteText(NativeFile file, std::string_view text) {
    const ByteView piece(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    return WriteAll(file, std::span(&piece, 1));
}

NativeFile StandardOutputFile() {
    return STDOUT_FILENO;
}

NativeFile StandardErrorFile() {
    return STDERR_FILENO;
}

bool IsFolder(const std::string& name) {
    struct stat status {};
    return ::stat(name.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::vector<std::string> FilesMatching(const std::string& pattern) {
    const std::size_t leaf = LastComponentStart(pattern);
    const std::string folder = pattern.substr(0, leaf);
    const std::string_view wanted = std::string_view(pattern).substr(leaf);
    std::vector<std::string> files;
    DIR* listing = ::opendir(folder.empty() ? CurrentFolder : folder.c_str());
    if (listing == nullptr) {
        return files;
    }
    while (const dirent* entry = ::readdir(listing)) {
        struct stat status {};
        if (MatchesWildcard(wanted, entry->d_name, HostNamesIgnoreCase) &&
            ::fstatat(::dirfd(listing), entry->d_name, &status, 0) == 0 &&
            !S_ISDIR(status.st_mode)) {
            files.push_back(folder + entry->d_name);
        }
    }
    ::closedir(listing);
    std::sort(files.begin(), files.end());
    return files;
}

SystemError OpenTargetFolder(const std::string& target, TargetFolder& folder) {
    const std::size_t leaf = LastComponentStart(target);
    folder.Name = target;
    folder.Path = target.substr(0, leaf);
    folder.Leaf = target.substr(leaf);
    const char* path = folder.Path.empty() ? CurrentFolder : folder.Path.c_str();
    // Read access lets the folder be synced; a folder that may be searched and written but not
    // read is still one to write in.
    int descriptor = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0 && errno == EACCES) {
        descriptor = ::open(path, O_PATH | O_DIRECTORY | O_CLOEXEC);
    }
    if (descriptor < 0) {
        return errno;
    }
    folder.Folder = OpenFile(descriptor);
    return 0;
}

NameFacts LookInFolder(const TargetFolder& folder) {
    for (const StreamName& stream : StandardStreamNames) {
        if (folder.Name == stream.Name) {
            return {.Kind = NameKind::Stream, .StandardStream = stream.Descriptor};
        }
    }
    if (folder.Leaf.empty()) {
        return {.Kind = NameKind::Directory};
    }
    struct stat status {};
    if (::fstatat(FolderOf(folder), folder.Leaf.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) {
            return {.Kind = NameKind::Missing};
        }
        return {.Kind = NameKind::Unknown, .Error = errno};
    }
    switch (status.st_mode & S_IFMT) {
        case S_IFREG:
            break;
        case S_IFDIR:
            return {.Kind = NameKind::Directory};
        case S_IFLNK:
            return {.Kind = NameKind::Link};
        case S_IFIFO:
        case S_IFCHR:
            return {.Kind = NameKind::Stream};
        default:
            return {.Kind = NameKind::Node};
    }
    NameFacts facts{
        .Kind = NameKind::Regular,
        .Mode = static_cast<std::uint32_t>(status.st_mode & 07777),
        .Owner = status.st_uid,
        .Group = status.st_gid,
    };
    // Whether this user may write it, by the effective IDs, as an open for writing would judge:
    // the permission bits, an ACL, a read-only file system.
    if (::faccessat(FolderOf(folder), folder.Leaf.c_str(), W_OK,
                    AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0) {
        facts.WriteError = errno;
    }
    return facts;
}

NameFacts LookAtTargetName(const std::string& name) {
    TargetFolder folder;
    const SystemError error = OpenTargetFolder(name, folder);
    if (error != 0) {
        return {.Kind = NameKind::Unknown, .Error = error};
    }
    return LookInFolder(folder);
}

SystemError OpenStream(const TargetFolder& folder, const NameFacts& facts, OpenFile& file,
                       OpenedAs& opened) {
    if (facts.StandardStream != NoFile) {
        file = OpenFile(::fcntl(static_cast<int>(facts.StandardStream), F_DUPFD_CLOEXEC, 0));
        if (!file.IsOpen()) {
            return errno;
        }
        opened = KindOfOpened(static_cast<int>(file.Handle), true);
        return 0;
    }
    // Not waiting at the open keeps a device that waits for a carrier from holding the run.
    int descriptor = ::openat(FolderOf(folder), folder.Leaf.c_str(), StreamOpenFlags | O_NONBLOCK);
    struct stat status {};
    if (descriptor < 0 && errno == ENXIO &&
        ::fstatat(FolderOf(folder), folder.Leaf.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISFIFO(status.st_mode)) {
        // A FIFO that no reader has opened yet: waited for, as any writer of a FIFO waits.
        descriptor = ::openat(FolderOf(folder), folder.Leaf.c_str(), StreamOpenFlags);
    }
    if (descriptor < 0) {
        // A link has taken the name since it was looked at: never followed.
        if (errno == ELOOP) {
            opened = OpenedAs::Other;
            return 0;
        }
        return errno;
    }
    file = OpenFile(descriptor);
    opened = KindOfOpened(descriptor, false);
    if (opened != OpenedAs::Stream) {
        return file.Close();
    }
    // Written as any stream is written: a full pipe waits for its reader.
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags == -1 || ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) == -1) {
        return errno;
    }
    return 0;
}

SystemError CreateTemporary(const TargetFolder& folder, std::uint32_t mode, TemporaryFile& file) {
    std::uint64_t state = TemporaryNameSeed();
    SystemError error = EEXIST;
    // A signal that ends the run must find the new file watched from the moment it exists, or it
    // stays behind: the signals that end a run wait from before it is created until its name is
    // watched, and come then.
    HoldEndingSignals();
    for (int attempt = 0; attempt < TemporaryNameAttempts && error == EEXIST; ++attempt) {
        file.Watched = {.Folder = folder.Folder.Handle, .Name = NextTemporaryName(state)};
        // O_EXCL makes the file itself: a link planted under its name is never followed.
        file.File =
            OpenFile(::openat(FolderOf(folder), file.Watched.Name.c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode)));
        error = file.File.IsOpen() ? 0 : errno;
    }
    if (error == 0) {
        WatchTemporary(file.Watched);
    }
    ReleaseEndingSignals();
    return error;
}

SystemError GiveOwnership(const OpenFile& file, std::uint32_t owner, std::uint32_t group) {
    const int descriptor = Descriptor(file);
    if (::fchown(descriptor, static_cast<uid_t>(owner), static_cast<gid_t>(group)) == 0) {
        return 0;
    }
    // As cp -p does: a member of the group keeps the file the group's, though not its owner's.
    return ::fchown(descriptor, static_cast<uid_t>(-1), static_cast<gid_t>(group)) == 0 ? 0 : errno;
}

SystemError SetPermissions(const OpenFile& file, std::uint32_t mode) {
    return ::fchmod(Descriptor(file), static_cast<mode_t>(mode)) == 0 ? 0 : errno;
}

SystemError SyncFile(const OpenFile& file) {
    return ::fsync(Descriptor(file)) == 0 ? 0 : errno;
}

SystemError PutInPlace(const TargetFolder& folder, const TemporaryFile& temporary, bool replace) {
    const int at = FolderOf(folder);
    const char* from = temporary.Watched.Name.c_str();
    const char* to = folder.Leaf.c_str();
    if (replace) {
        return ::renameat(at, from, at, to) == 0 ? 0 : errno;
    }
    if (::renameat2(at, from, at, to, RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL) {
        return errno;
    }
    // A file system that cannot rename on that condition: a second name made only where none is,
    // then the temporary one taken away.
    if (::linkat(at, from, at, to, 0) != 0) {
        return errno;
    }
    ::unlinkat(at, from, 0);
    return 0;
}

bool IsNameTaken(SystemError error) {
    return error == EEXIST;
}

SystemError RemoveTemporary(const TargetFolder& folder, const TemporaryFile& temporary) {
    return ::unlinkat(FolderOf(folder), temporary.Watched.Name.c_str(), 0) == 0 ? 0 : errno;
}

SystemError SyncFolder(const TargetFolder& folder) {
    if (::fsync(FolderOf(folder)) == 0) {
        return 0;
    }
    if (errno != EBADF) {
        return errno;
    }
    // Opened to be searched only: opened again through itself to be read.
    const OpenFile readable(
        ::openat(FolderOf(folder), CurrentFolder, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!readable.IsOpen()) {
        return errno;
    }
    return ::fsync(Descriptor(readable)) == 0 ? 0 : errno;
}

std::uint64_t TemporaryNameSeed() {
    std::uint64_t seed = 0;
    if (::getrandom(&seed, sizeof seed, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof seed)) {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        seed = static_cast<std::uint64_t>(now.tv_nsec) ^
               (static_cast<std::uint64_t>(now.tv_sec) << 30);
    }
    return seed ^ (static_cast<std::uint64_t>(::getpid()) << 32);
}
