// The file services on a POSIX system.
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "util/file_io.h"
#include "util/path_name.h"
#include "util/process.h"
#include "util/read_fault.h"

namespace {

constexpr std::string_view TemporaryName = ".veldran-XXXXXX";
constexpr mode_t CreatedFileMode = 0666;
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

constexpr int NotAStream = -1;

// The standard descriptor that is open on the file of `status`, or NotAStream.
int StandardStreamOf(const struct stat& status) {
    for (const int descriptor : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        struct stat stream {};
        if (::fstat(descriptor, &stream) == 0 && stream.st_dev == status.st_dev &&
            stream.st_ino == status.st_ino) {
            return descriptor;
        }
    }
    return NotAStream;
}

}  // namespace

std::string ErrorText(SystemError error) {
    return std::strerror(error);
}

SystemError IsADirectoryError() {
    return EISDIR;
}

SystemError PermissionDeniedError() {
    return EACCES;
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

NameFacts LookAtName(const std::string& name) {
    struct stat status {};
    // stat follows a link: a link to a device is written through, a link to a directory is
    // refused like the directory; a link to a regular file, or a dangling one, is replaced.
    if (::stat(name.c_str(), &status) != 0) {
        if (errno == ENOENT) {
            return {.Kind = NameKind::Missing};
        }
        return {.Kind = NameKind::Unknown, .Error = errno};
    }
    // A link to a stream the process already writes to (/dev/stdout while the output goes to a
    // file) stands for that stream: renaming over the link would break it, and the bytes would
    // not go where they were sent.
    struct stat link {};
    const bool stream_link = S_ISREG(status.st_mode) && ::lstat(name.c_str(), &link) == 0 &&
                             S_ISLNK(link.st_mode) && StandardStreamOf(status) != NotAStream;
    NameFacts facts{
        .Kind = S_ISREG(status.st_mode) && !stream_link ? NameKind::Regular
                : S_ISDIR(status.st_mode)               ? NameKind::Directory
                                                        : NameKind::Device,
        .Mode = static_cast<std::uint32_t>(status.st_mode & 07777),
        .Owner = status.st_uid,
        .Group = status.st_gid,
    };
    // Whether this user may write it, by the effective IDs, as an open for writing would judge.
    facts.Writable = ::faccessat(AT_FDCWD, name.c_str(), W_OK, AT_EACCESS) == 0;
    return facts;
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

SystemError OpenToWriteInto(const std::string& name, OpenFile& file) {
    // A regular file that is one of the process's own streams is written through that stream,
    // so that its bytes follow what the program has already said there, not overwrite it.
    struct stat status {};
    const int stream = ::stat(name.c_str(), &status) == 0 && S_ISREG(status.st_mode)
                           ? StandardStreamOf(status)
                           : NotAStream;
    if (stream != NotAStream) {
        file = OpenFile(::fcntl(stream, F_DUPFD_CLOEXEC, 0));
    } else {
        file = OpenFile(::open(name.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
    }
    return file.IsOpen() ? 0 : errno;
}

SystemError CreateTemporaryBeside(const std::string& target, TemporaryFile& file) {
    file.Name = target.substr(0, LastComponentStart(target));
    file.Name += TemporaryName;
    // A signal that ends the run must find the new file watched from the moment it exists, or
    // it stays behind: the signals that end a run are held back from before it is created until
    // its name is watched (util/process.h), and come then.
    sigset_t ending, previous;
    sigemptyset(&ending);
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        sigaddset(&ending, signal_number);
    }
    ::sigprocmask(SIG_BLOCK, &ending, &previous);
    // mkostemp creates the file itself (O_CREAT | O_EXCL), so it never follows a planted link.
    file.File = OpenFile(::mkostemp(file.Name.data(), O_CLOEXEC));
    const SystemError error = file.File.IsOpen() ? 0 : errno;
    if (error == 0) {
        WatchTemporary(file.Name);
    }
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
    return error;
}

SystemError SetPermissions(const OpenFile& file, std::uint32_t mode) {
    return ::fchmod(Descriptor(file), static_cast<mode_t>(mode)) == 0 ? 0 : errno;
}

SystemError SetOwner(const OpenFile& file, std::uint32_t owner, std::uint32_t group) {
    return ::fchown(Descriptor(file), static_cast<uid_t>(owner), static_cast<gid_t>(group)) == 0
               ? 0
               : errno;
}

SystemError ReplaceFile(const std::string& temporary, const std::string& target) {
    return ::rename(temporary.c_str(), target.c_str()) == 0 ? 0 : errno;
}

SystemError RemoveFile(const std::string& name) {
    return ::unlink(name.c_str()) == 0 ? 0 : errno;
}

std::uint32_t NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return CreatedFileMode & ~mask;
}
