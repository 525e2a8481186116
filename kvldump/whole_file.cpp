#include "kvldump/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <new>

#include "util/file_io.h"

WholeFile ReadWholeFile(const std::string& name) {
    WholeFile whole;
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; it changes nothing for a
    // regular file.
    const OpenFile file(::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!file.IsOpen()) {
        whole.Error = errno;
        return whole;
    }
    struct stat status {};
    if (::fstat(file.Fd, &status) != 0) {
        whole.Status = WholeFileStatus::CannotRead;
        whole.Error = errno;
        return whole;
    }
    if (!S_ISREG(status.st_mode)) {
        whole.Status = WholeFileStatus::NotRegular;
        return whole;
    }
    whole.Size = static_cast<std::size_t>(status.st_size);
    // A file given by mistake can be far larger than memory: say so rather than end abruptly.
    whole.Storage.reset(new (std::nothrow) std::uint8_t[whole.Size]);
    if (whole.Storage == nullptr) {
        whole.Status = WholeFileStatus::NotEnoughMemory;
        return whole;
    }
    const ReadResult read = ReadAt(file, 0, {whole.Storage.get(), whole.Size});
    if (read.Error != 0) {
        whole.Status = WholeFileStatus::CannotRead;
        whole.Error = read.Error;
        return whole;
    }
    // A file that shrank while it was read is judged by the bytes it still had.
    whole.Size = read.Got;
    whole.Status = WholeFileStatus::Read;
    return whole;
}
