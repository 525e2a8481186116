// Thin, checked wrappers over POSIX file descriptors: an owning handle, positioned reads that
// report how much they wanted and how much they got, and whole-buffer writes.
#pragma once

#include <sys/uio.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// An open file descriptor, closed when the handle goes out of scope.
struct OpenFile {
    int Fd = -1;

    OpenFile() = default;
    explicit OpenFile(int fd) : Fd(fd) {}
    OpenFile(OpenFile&& other) noexcept : Fd(other.Fd) { other.Fd = -1; }
    OpenFile& operator=(OpenFile&& other) noexcept;
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile() { Close(); }

    bool IsOpen() const { return Fd >= 0; }
    // Closes the descriptor; returns 0, or the errno of a failed close.
    int Close();
};

struct ReadResult {
    std::size_t Wanted = 0;
    std::size_t Got = 0;
    int Error = 0;  // errno of a failed read, 0 at success or end of file

    bool Complete() const { return Got == Wanted; }
};

// Reads up to `destination.size()` bytes from `offset`, going on after short reads until the
// end of the file or an error.
ReadResult ReadAt(const OpenFile& file, std::uint64_t offset, std::span<std::uint8_t> destination);

// Writes every byte of every piece, in order, going on after short writes. Returns 0, or the
// errno of the write that failed. A write that makes no progress counts as ENOSPC.
int WriteAll(int fd, std::span<iovec> pieces);
