/*
 * Moves bytes through POSIX descriptors so that callers see whole transfers: short reads and
 * writes are continued and interrupted calls repeated until the work is done, the file ends or an
 * error stops it. Reads name their own offset and leave the file position alone; writes go out at
 * the descriptor's current position.
 */
#include "util/file_io.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

OpenFile& OpenFile::operator=(OpenFile&& other) noexcept {
    if (this != &other) {
        Close();
        Fd = other.Fd;
        // Two owners would close the same number twice, perhaps after the system had reused it.
        other.Fd = -1;
    }
    return *this;
}

int OpenFile::Close() {
    if (Fd < 0) {
        return 0;
    }
    const int result = ::close(Fd);
    Fd = -1;
    // The descriptor is gone even when close reports an error; EINTR is not retried.
    return result == 0 ? 0 : errno;
}

ReadResult ReadAt(const OpenFile& file, std::uint64_t offset, std::span<std::uint8_t> destination) {
    ReadResult result{.Wanted = destination.size()};
    while (result.Got < result.Wanted) {
        const ssize_t got =
            ::pread(file.Fd, destination.data() + result.Got, result.Wanted - result.Got,
                    static_cast<off_t>(offset + result.Got));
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

namespace {

std::span<iovec> DropEmptyPieces(std::span<iovec> pieces) {
    while (!pieces.empty() && pieces.front().iov_len == 0) {
        pieces = pieces.subspan(1);
    }
    return pieces;
}

}  // namespace

// The caller's array is used up: after a partial write its entries are edited in place.
int WriteAll(int fd, std::span<iovec> pieces) {
    while (!(pieces = DropEmptyPieces(pieces)).empty()) {
        const auto count = static_cast<int>(std::min<std::size_t>(pieces.size(), IOV_MAX));
        const ssize_t written = ::writev(fd, pieces.data(), count);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        // The first piece has bytes here, so zero means no progress, and trying again could loop
        // forever.
        if (written == 0) {
            return ENOSPC;
        }
        // Step over the pieces that went out whole and into the one that went out in part.
        auto left = static_cast<std::size_t>(written);
        // With pieces of 4 and 6 bytes and 7 written, the first is dropped and the second keeps
        // its last 3.
        while (!pieces.empty() && left >= pieces.front().iov_len) {
            left -= pieces.front().iov_len;
            pieces = pieces.subspan(1);
        }
        if (left > 0) {
            pieces.front().iov_base = static_cast<std::uint8_t*>(pieces.front().iov_base) + left;
            pieces.front().iov_len -= left;
        }
    }
    return 0;
}
