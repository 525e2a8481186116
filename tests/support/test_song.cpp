#include "tests/support/test_song.h"

#include <sys/mman.h>
#include <unistd.h>

#include <stdexcept>

#include "util/byte_order.h"

TestSong::TestSong() {
    Model.Patterns = AllocBlock(PatternStoreRequest);
    if (Model.Patterns == nullptr) {
        throw std::runtime_error("no store");
    }
    ResetSlots(Model);
    ClearPatterns(Model);
}

TestSong::~TestSong() {
    ReleaseBodies(Model);
    FreeBlock(Model.Patterns);
}

PackedCell TestSong::Cell(std::size_t pattern, std::size_t row, std::size_t channel) const {
    return GetLittleLong(Model.Patterns + CellOffset(Model.ChannelCount, pattern, row, channel));
}

OpenFile MemoryFile(const Bytes& bytes) {
    OpenFile file(::memfd_create("veldran-test", MFD_CLOEXEC));
    if (!file.IsOpen() ||
        ::write(file.Fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        throw std::runtime_error("memfd failed");
    }
    return file;
}

LoadResult LoadBytes(TestSong& song, const Bytes& source, std::uint16_t channels) {
    OpenFile file = MemoryFile(source);
    return LoadSource(song.Model, file, channels);
}
