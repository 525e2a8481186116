// SPDX-License-Identifier: MIT
#include "tests/support/write_faults.h"

#ifndef _WIN32
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>

namespace fs = std::filesystem;

// Sets up failing writes for tests and takes byte snapshots of a directory to compare before and
// after. Constructors change the process's file size limit or mount a tmpfs, and destructors undo
// it. A non-empty Refusal means nothing was set up, so callers check it first.
std::map<std::string, Bytes> Contents(const fs::path& directory) {
    std::map<std::string, Bytes> contents;
    for (const std::string& name : FilesIn(directory)) {
        // An unreadable file throws here instead of dropping out of the snapshot.
        contents[name] = ReadFile(directory / name).value();
    }
    return contents;
}

#ifdef _WIN32

FileSizeLimit::FileSizeLimit(std::uint64_t)
    : Refusal("Windows has no limit on the size of a file a process writes") {}

FileSizeLimit::~FileSizeLimit() = default;

SmallFileSystem::SmallFileSystem(fs::path where, std::size_t)
    : Where(std::move(where)), Refusal("a tmpfs of a size of the test's own is Linux") {}

SmallFileSystem::~SmallFileSystem() = default;

bool SmallFileSystem::MakeReadOnly() {
    return false;
}

#else

FileSizeLimit::FileSizeLimit(std::uint64_t bytes) : PreviousHandler(::signal(SIGXFSZ, SIG_IGN)) {
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    PreviousLimit = limit.rlim_cur;
    // Only the soft limit moves; the hard limit stays, so the destructor can raise the soft one
    // again without privilege.
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit() {
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = static_cast<rlim_t>(PreviousLimit);
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::signal(SIGXFSZ, PreviousHandler);
}

SmallFileSystem::SmallFileSystem(fs::path where, std::size_t bytes) : Where(std::move(where)) {
    // The kernel rounds the size up to whole pages: with 4096-byte pages, 5000 gives 8192.
    const std::string options = "size=" + std::to_string(bytes);
    if (::geteuid() != 0) {
        Refusal = "the test does not run as root";
    } else if (::mount("veldran-test", Where.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                       options.c_str()) != 0) {
        Refusal = std::string("mount was refused: ") + std::strerror(errno);
    }
}

bool SmallFileSystem::MakeReadOnly() {
    return Refusal.empty() &&
           ::mount(nullptr, Where.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

SmallFileSystem::~SmallFileSystem() {
    // Without this check, a refused mount would lead to detaching whatever else is mounted at
    // Where.
    if (Refusal.empty()) {
        ::umount2(Where.c_str(), MNT_DETACH);
    }
}

#endif
