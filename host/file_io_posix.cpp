// SPDX-License-Identifier: MIT
// The file services on a POSIX system. Where Linux has a call that POSIX lacks (a folder opened
// only to be searched, a rename that never replaces, ACLs and file attributes), the POSIX way is
// beside it, chosen once below; a build with VELDRAN_POSIX_FALLBACKS takes the POSIX way for the
// first two, as a system without them would, so that it is built and tested here too.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>
#if __has_include(<sys/random.h>)
#include <sys/random.h>
#endif
#if __has_include(<sys/xattr.h>)
#include <sys/xattr.h>
#endif

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <optional>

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

// Reads into `destination` until it is full, the file ends or a read fails, going on after short
// reads and interruptions: `read_once(done)` reads once into what is left after `done` bytes and
// gives what read(2) gives.
template <typename ReadOnce>
ReadResult ReadWhole(std::span<std::uint8_t> destination, const ReadOnce& read_once) {
    ReadResult result{.Wanted = destination.size()};
    while (result.Got < result.Wanted) {
        const ssize_t got = read_once(result.Got);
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
// know them, and the folders in which every descriptor has a name. A name of these is that
// stream, whatever is open there: a pipe, a socket or the file that the output was sent to.
struct StreamName {
    std::string_view Name;
    int Descriptor;
};
constexpr StreamName StandardStreamNames[] = {
    {"/dev/stdin", STDIN_FILENO},
    {"/dev/stdout", STDOUT_FILENO},
    {"/dev/stderr", STDERR_FILENO},
};
constexpr std::string_view DescriptorFolders[] = {"/dev/fd/", "/proc/self/fd/"};

// The descriptor a name stands for (NamesAHeldStream), or -1; "-" stands for `dash`.
int HeldDescriptor(std::string_view name, int dash) {
    if (name == StandardStreamName) {
        return dash;
    }
    for (const StreamName& stream : StandardStreamNames) {
        if (name == stream.Name) {
            return stream.Descriptor;
        }
    }
    for (const std::string_view folder : DescriptorFolders) {
        if (!name.starts_with(folder)) {
            continue;
        }
        const std::string_view digits = name.substr(folder.size());
        int descriptor = -1;
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), descriptor);
        if (!digits.empty() && error == std::errc() && end == digits.data() + digits.size()) {
            return descriptor;
        }
    }
    return -1;
}

// A folder opened only to be searched, for a folder the user may write in but not read: Linux's
// O_PATH, POSIX's O_SEARCH where a system has it; without either such a folder cannot be opened,
// and a target in it is refused with the system's reason.
#if defined(O_PATH) && !defined(VELDRAN_POSIX_FALLBACKS)
constexpr int SearchOnly = O_PATH;
#elif defined(O_SEARCH)
constexpr int SearchOnly = O_SEARCH;
#else
constexpr int SearchOnly = 0;
#endif
constexpr bool CanOpenToSearch = SearchOnly != 0;
// Whether such a descriptor also names a file to look at without opening it (O_PATH does).
#if defined(O_PATH) && !defined(VELDRAN_POSIX_FALLBACKS)
constexpr bool CanOpenToLookAt = true;
#else
constexpr bool CanOpenToLookAt = false;
#endif

// A rename that fails where the new name is taken, in one step; -1 with EINVAL where the system
// has none, which PutInPlace answers with a link made only where no name is.
int RenameWithoutReplacing(int folder, const char* from, const char* to) {
#if defined(RENAME_NOREPLACE) && !defined(VELDRAN_POSIX_FALLBACKS)
    return ::renameat2(folder, from, folder, to, RENAME_NOREPLACE);
#else
    static_cast<void>(folder);
    static_cast<void>(from);
    static_cast<void>(to);
    errno = EINVAL;
    return -1;
#endif
}

// Random bytes from the system where it gives them (getrandom), or none.
std::optional<std::uint64_t> RandomSeed() {
#ifdef GRND_NONBLOCK
    std::uint64_t seed = 0;
    if (::getrandom(&seed, sizeof seed, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof seed)) {
        return seed;
    }
#endif
    return std::nullopt;
}

// Linux keeps a file's access ACL in an extended attribute, and says through statx whether a file
// or a folder is append-only or immutable. Elsewhere: no ACL to carry, no attribute to know.
#if defined(XATTR_CREATE) && defined(__linux__)
constexpr bool KnowsAcls = true;
constexpr const char* AccessAclName = "system.posix_acl_access";
#else
constexpr bool KnowsAcls = false;
#endif

// Whether an error of an attribute's read or write says only that the file system keeps none.
bool NoAttributes(int error) {
    return error == ENOTSUP || error == EOPNOTSUPP || error == ENODATA;
}

struct Attributes {
    bool AppendOnly = false;
    bool Immutable = false;
};

// What statx says of the attributes of `name` in `folder` (or of `folder` itself, for "").
Attributes AttributesOf(int folder, const char* name) {
#ifdef STATX_ATTR_APPEND
    struct statx status {};
    const int flags = name[0] == '\0' ? AT_EMPTY_PATH : AT_SYMLINK_NOFOLLOW;
    if (::statx(folder, name, flags, 0, &status) != 0) {
        return {};
    }
    return {.AppendOnly = (status.stx_attributes & STATX_ATTR_APPEND) != 0,
            .Immutable = (status.stx_attributes & STATX_ATTR_IMMUTABLE) != 0};
#else
    static_cast<void>(folder);
    static_cast<void>(name);
    return {};
#endif
}

// The value of an extended attribute, through a function that reads it into a buffer of a size
// (fgetxattr, getxattr): empty when the file has none, or an error.
template <typename Read>
SystemError ReadAttribute(const Read& read, std::vector<std::uint8_t>& value) {
    for (;;) {
        const ssize_t size = read(nullptr, 0);
        if (size < 0) {
            return NoAttributes(errno) ? 0 : errno;
        }
        value.resize(static_cast<std::size_t>(size));
        const ssize_t got = read(value.data(), value.size());
        if (got >= 0) {
            value.resize(static_cast<std::size_t>(got));
            return 0;
        }
        // It grew between the two reads: asked again.
        if (errno != ERANGE) {
            value.clear();
            return NoAttributes(errno) ? 0 : errno;
        }
    }
}

// The access ACL of the regular file `leaf` in `folder`, which `status` describes, through a
// descriptor of that very file: one that only names it where the system has such (then read by
// its name in /proc), or one opened to read it.
SystemError ReadAccessAcl(int folder, const char* leaf, const struct stat& status,
                          std::vector<std::uint8_t>& acl) {
    acl.clear();
    if constexpr (KnowsAcls) {
        const auto same_file = [&](int descriptor) {
            struct stat opened {};
            return ::fstat(descriptor, &opened) == 0 && opened.st_dev == status.st_dev &&
                   opened.st_ino == status.st_ino;
        };
        if constexpr (CanOpenToLookAt) {
            const OpenFile named(::openat(folder, leaf, SearchOnly | O_NOFOLLOW | O_CLOEXEC));
            if (named.IsOpen() && same_file(static_cast<int>(named.Handle))) {
                const std::string path = "/proc/self/fd/" + std::to_string(named.Handle);
                const SystemError error = ReadAttribute(
                    [&](void* value, std::size_t size) {
                        return ::getxattr(path.c_str(), AccessAclName, value, size);
                    },
                    acl);
                // Without /proc mounted, the file is opened to be read instead.
                if (error != ENOENT) {
                    return error;
                }
            }
        }
        const OpenFile opened(
            ::openat(folder, leaf, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (!opened.IsOpen()) {
            return errno;
        }
        if (!same_file(static_cast<int>(opened.Handle))) {
            // The name was given to another file meanwhile: what it holds is not known.
            return EAGAIN;
        }
        return ReadAttribute(
            [&](void* value, std::size_t size) {
                return ::fgetxattr(static_cast<int>(opened.Handle), AccessAclName, value, size);
            },
            acl);
    }
    static_cast<void>(folder);
    static_cast<void>(leaf);
    static_cast<void>(status);
    return 0;
}

constexpr const char* CurrentFolder = ".";
constexpr int StreamOpenFlags = O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;

int FolderOf(const TargetFolder& folder) {
    return static_cast<int>(folder.Folder.Handle);
}

// What an open stream is: a terminal, a FIFO or character device, or anything else; where
// `any_file` is true (a stream the process holds), a file of any kind is a stream.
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

bool NamesAHeldStream(std::string_view name) {
    return HeldDescriptor(name, STDIN_FILENO) >= 0;
}

SourceFile OpenSource(const std::string& name) {
    SourceFile source;
    const int held = HeldDescriptor(name, STDIN_FILENO);
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer, O_NOCTTY keeps a terminal
    // from becoming the controlling one; neither changes anything for a regular file. A stream
    // the process holds is taken as it is, from where it stands.
    source.File =
        OpenFile(held >= 0 ? ::fcntl(held, F_DUPFD_CLOEXEC, 0)
                           : ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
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
    const bool held_stream = held >= 0 && !S_ISDIR(status.st_mode);
    if (held_stream && ::isatty(Descriptor(source.File))) {
        source.Status = SourceStatus::Terminal;
        source.File = OpenFile{};
        return source;
    }
    if (!S_ISREG(status.st_mode) && !held_stream) {
        source.Status = SourceStatus::NotRegular;
        source.File = OpenFile{};
        return source;
    }
    source.Status = SourceStatus::Opened;
    source.InTurn = !S_ISREG(status.st_mode) || status.st_size == 0 || held >= 0;
    source.Size = source.InTurn ? 0 : static_cast<std::uint64_t>(status.st_size);
    return source;
}

ReadResult ReadAt(const OpenFile& file, std::uint64_t offset, std::span<std::uint8_t> destination) {
    return ReadWhole(destination, [&](std::size_t done) -> ssize_t {
        const std::uint64_t at = offset + done;
        const ReadFaultLimit limit = LimitByReadFault(at, destination.size() - done);
        if (limit.Readable == 0) {
            errno = limit.Error;
            return limit.Error == 0 ? 0 : -1;
        }
        return ::pread(Descriptor(file), destination.data() + done, limit.Readable,
                       static_cast<off_t>(at));
    });
}

ReadResult ReadNext(const OpenFile& file, std::span<std::uint8_t> destination) {
    return ReadWhole(destination, [&](std::size_t done) {
        return ::read(Descriptor(file), destination.data() + done, destination.size() - done);
    });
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

bool IsStandardOutput(const std::string& name) {
    struct stat output {};
    struct stat target {};
    if (::fstat(STDOUT_FILENO, &output) != 0) {
        return false;
    }
    const int held = HeldDescriptor(name, STDOUT_FILENO);
    const int looked = held >= 0 ? ::fstat(held, &target)
                                 : ::fstatat(AT_FDCWD, name.c_str(), &target, AT_SYMLINK_NOFOLLOW);
    return looked == 0 && target.st_dev == output.st_dev && target.st_ino == output.st_ino;
}

bool IsFolder(const std::string& name) {
    struct stat status {};
    return ::stat(name.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// What a listed name is, a link looked through once: to a file it is a file, to anything else
// (a folder, or nothing) it is not gone into.
EntryKind KindInListing(int folder, const char* name) {
    struct stat status {};
    if (::fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
        return EntryKind::Other;
    }
    if (S_ISLNK(status.st_mode)) {
        return ::fstatat(folder, name, &status, 0) == 0 && S_ISREG(status.st_mode)
                   ? EntryKind::File
                   : EntryKind::Other;
    }
    if (S_ISDIR(status.st_mode)) {
        return EntryKind::Folder;
    }
    return S_ISREG(status.st_mode) ? EntryKind::File : EntryKind::Other;
}

FolderListing ListFolder(const std::string& folder) {
    FolderListing listing;
    DIR* opened = ::opendir(folder.empty() ? CurrentFolder : folder.c_str());
    if (opened == nullptr) {
        listing.Error = errno;
        return listing;
    }
    errno = 0;
    while (const dirent* entry = ::readdir(opened)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") {
            listing.Entries.push_back(
                {.Name = std::string(name), .Kind = KindInListing(::dirfd(opened), entry->d_name)});
        }
        errno = 0;
    }
    listing.Error = errno;
    ::closedir(opened);
    std::sort(listing.Entries.begin(), listing.Entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.Name < b.Name; });
    return listing;
}

std::string FoldedCase(std::string_view name) {
    return std::string(name);
}

bool IsSameFile(const std::string& a, const std::string& b) {
    struct stat first {};
    struct stat second {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

SystemError MakeFolder(const std::string& name) {
    if (::mkdir(name.c_str(), 0777) == 0) {
        return 0;
    }
    const SystemError error = errno;
    return error == EEXIST && IsFolder(name) ? 0 : error;
}

SystemError OpenTargetFolder(const std::string& target, TargetFolder& folder) {
    const std::size_t leaf = LastComponentStart(target);
    folder.Name = target;
    folder.Path = target.substr(0, leaf);
    folder.Leaf = target.substr(leaf);
    folder.Facts = {};
    const char* path = folder.Path.empty() ? CurrentFolder : folder.Path.c_str();
    // Read access lets the folder be synced; a folder that may be searched and written but not
    // read is still one to write in.
    int descriptor = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0 && errno == EACCES && CanOpenToSearch) {
        folder.Facts.SyncError = errno;
        descriptor = ::open(path, SearchOnly | O_DIRECTORY | O_CLOEXEC);
    }
    if (descriptor < 0) {
        return errno;
    }
    folder.Folder = OpenFile(descriptor);
    folder.Facts.AppendOnly = AttributesOf(descriptor, "").AppendOnly;
    return 0;
}

NameFacts LookInFolder(const TargetFolder& folder) {
    const int held = HeldDescriptor(folder.Name, STDOUT_FILENO);
    if (held >= 0) {
        return {.Kind = NameKind::Stream, .StandardStream = held};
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
    facts.AclError = ReadAccessAcl(FolderOf(folder), folder.Leaf.c_str(), status, facts.Acl);
    const Attributes attributes = AttributesOf(FolderOf(folder), folder.Leaf.c_str());
    facts.Unreplaceable = attributes.AppendOnly || attributes.Immutable;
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
    // Not waiting at the open keeps a device that waits for a carrier from holding the run, and
    // a FIFO that nobody reads from holding it for ever.
    const int descriptor =
        ::openat(FolderOf(folder), folder.Leaf.c_str(), StreamOpenFlags | O_NONBLOCK);
    if (descriptor < 0) {
        const SystemError error = errno;
        // A link has taken the name since it was looked at (never followed: ELOOP), or nothing
        // has: the name is then replaced as a new file's would be.
        if (error == ELOOP || error == ENOENT) {
            opened = OpenedAs::Other;
            return 0;
        }
        // A FIFO without a reader, or a device without its driver; where the name holds neither
        // any more, something else has taken it.
        struct stat status {};
        const bool there =
            ::fstatat(FolderOf(folder), folder.Leaf.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
        if (error == ENXIO && there && S_ISFIFO(status.st_mode)) {
            opened = OpenedAs::Unread;
            return 0;
        }
        if (error == ENXIO && !(there && S_ISCHR(status.st_mode))) {
            opened = OpenedAs::Other;
            return 0;
        }
        return error;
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

SystemError SetAccessAcl(const OpenFile& file, std::span<const std::uint8_t> acl) {
    if constexpr (KnowsAcls) {
        const int descriptor = Descriptor(file);
        if (acl.empty()) {
            return ::fremovexattr(descriptor, AccessAclName) == 0 || NoAttributes(errno) ? 0
                                                                                         : errno;
        }
        return ::fsetxattr(descriptor, AccessAclName, acl.data(), acl.size(), 0) == 0 ? 0 : errno;
    }
    static_cast<void>(file);
    static_cast<void>(acl);
    return 0;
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
    if (RenameWithoutReplacing(at, from, to) == 0) {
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
    if (folder.Facts.SyncError != 0) {
        return folder.Facts.SyncError;
    }
    return ::fsync(FolderOf(folder)) == 0 ? 0 : errno;
}

std::uint64_t TemporaryNameSeed() {
    const std::optional<std::uint64_t> random = RandomSeed();
    std::uint64_t seed = random.value_or(0);
    if (!random) {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        seed = static_cast<std::uint64_t>(now.tv_nsec) ^
               (static_cast<std::uint64_t>(now.tv_sec) << 30);
    }
    return seed ^ (static_cast<std::uint64_t>(::getpid()) << 32);
}
