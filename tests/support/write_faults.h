// SPDX-License-Identifier: MIT
// What makes a write fail for a test, whoever runs it: a file size limit, and a file system too
// small for the target; and the files of a directory with their bytes, to show that a failed run
// left every one as it was. The limit and the small file system are POSIX: on Windows the
// object says in `Refusal` that there is none, and the tests that need them skip.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "tests/support/test_files.h"

// The regular files of a directory, with their bytes.
std::map<std::string, Bytes> Contents(const std::filesystem::path& directory);

// A file size limit of `bytes` for the process while the object lives; SIGXFSZ ignored, so
// that the write fails with EFBIG.
struct FileSizeLimit {
    std::string Refusal;
    std::uint64_t PreviousLimit = 0;
    void (*PreviousHandler)(int) = nullptr;

    explicit FileSizeLimit(std::uint64_t bytes);
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    ~FileSizeLimit();
};

// A tmpfs of `bytes` over `where` for the object's lifetime. Mounting takes root and a system
// that allows it; `Refusal` says why there is none.
struct SmallFileSystem {
    std::filesystem::path Where;
    std::string Refusal;

    SmallFileSystem(std::filesystem::path where, std::size_t bytes);
    // Mounts it again read-only, with what it holds; false when the system refuses.
    bool MakeReadOnly();
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;
    ~SmallFileSystem();
};
