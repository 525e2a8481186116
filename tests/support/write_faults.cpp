#include "tests/support/write_faults.h"

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace fs = std::filesystem;

std::map<std::string, Bytes> Contents(const fs::path& directory) {
    std::map<std::string, Bytes> contents;
    for (const std::string& name : FilesIn(directory)) {
        contents[name] = ReadFile(directory / name).value();
    }
    return contents;
}

FileSizeLimit::FileSizeLimit(rlim_t bytes) : PreviousHandler(::signal(SIGXFSZ, SIG_IGN)) {
    ::getrlimit(RLIMIT_FSIZE, &Previous);
    rlimit limited = Previous;
    limited.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limited);
}

FileSizeLimit::~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &Previous);
    ::signal(SIGXFSZ, PreviousHandler);
}

SmallFileSystem::SmallFileSystem(fs::path where, std::size_t bytes) : Where(std::move(where)) {
    const std::string options = "size=" + std::to_string(bytes);
    if (::geteuid() != 0) {
        Refusal = "the test does not run as root";
    } else if (::mount("veldran-test", Where.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                       options.c_str()) != 0) {
        Refusal = std::string("mount was refused: ") + std::strerror(errno);
    }
}

SmallFileSystem::~SmallFileSystem() {
    if (Refusal.empty()) {
        ::umount2(Where.c_str(), MNT_DETACH);
    }
}
