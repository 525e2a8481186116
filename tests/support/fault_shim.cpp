// SPDX-License-Identifier: MIT
// A library that a test preloads (LD_PRELOAD) into a dynamically linked build of a program, so
// that the system fails where a real one seldom does, while the program runs as it always does.
// What fails is read from the environment at the start:
//   VELDRAN_FAIL_ALLOCATION=N     the Nth allocation of the process (operator new, every form)
//                                 and every later one fail; with VELDRAN_FAIL_ONLY_ONE=1 the
//                                 Nth alone (tests/support/allocation_watch.h)
//   VELDRAN_FAIL_FOLDER_SYNC=E    fsync of a folder fails with errno E
//   VELDRAN_FAIL_ACL=E            setting an access ACL (fsetxattr) fails with errno E
// VELDRAN_COUNT_ALLOCATIONS=FILE writes, as the process ends, how many allocations it made.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/support/allocation_watch.h"

namespace {

int folder_sync_error = 0;
int acl_error = 0;
const char* count_file = nullptr;

int NumberFrom(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? 0 : std::atoi(value);
}

__attribute__((constructor)) void ReadFaults() {
    folder_sync_error = NumberFrom("VELDRAN_FAIL_FOLDER_SYNC");
    acl_error = NumberFrom("VELDRAN_FAIL_ACL");
    count_file = std::getenv("VELDRAN_COUNT_ALLOCATIONS");
    const int allocation = NumberFrom("VELDRAN_FAIL_ALLOCATION");
    if (allocation > 0) {
        if (NumberFrom("VELDRAN_FAIL_ONLY_ONE") != 0) {
            FailOnlyAllocation(static_cast<std::uint64_t>(allocation));
        } else {
            FailAllocation(static_cast<std::uint64_t>(allocation));
        }
    } else {
        FailAllocation(NoFailure);
    }
}

// Written with the system's own calls, which take no memory of the watch's.
__attribute__((destructor)) void WriteCount() {
    if (count_file == nullptr) {
        return;
    }
    const int file = ::open(count_file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (file < 0) {
        return;
    }
    char digits[24];
    const int length = std::snprintf(digits, sizeof digits, "%llu\n",
                                     static_cast<unsigned long long>(AllocationsSoFar()));
    static_cast<void>(::write(file, digits, static_cast<std::size_t>(length)));
    ::close(file);
}

template <typename Function>
Function Next(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int fsync(int descriptor) {
    static const auto real = Next<int (*)(int)>("fsync");
    struct stat status {};
    if (folder_sync_error != 0 && ::fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode)) {
        errno = folder_sync_error;
        return -1;
    }
    return real(descriptor);
}

extern "C" int fsetxattr(int descriptor, const char* name, const void* value, size_t size,
                         int flags) {
    static const auto real = Next<int (*)(int, const char*, const void*, size_t, int)>("fsetxattr");
    if (acl_error != 0 && std::strcmp(name, "system.posix_acl_access") == 0) {
        errno = acl_error;
        return -1;
    }
    return real(descriptor, name, value, size, flags);
}
