#include "converter/target_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "util/byte_order.h"
#include "util/file_io.h"

namespace {

using namespace KvlLayout;

// Stands beside the target, so that the final rename stays within one file system.
constexpr std::string_view TemporaryName = ".veldran-XXXXXX";
constexpr mode_t NewFileMode = 0666;
constexpr mode_t PermissionBits = 07777;

// Pattern store, then a body for each slot.
constexpr std::size_t MostPieces = 2 + SlotCount;

void PutTextField(std::uint8_t* field, const Text& text) {
    const std::size_t length = std::min<std::size_t>(text.Length, TextFieldCapacity);
    std::memset(field, 0, TextFieldSize);
    field[TextLengthInField] = static_cast<std::uint8_t>(length);
    std::memcpy(field + TextBytesInField, text.Bytes.data(), length);
}

void PutSampleRecord(std::uint8_t* record, const SampleSlot& slot) {
    PutTextField(record + NameInRecord, slot.Name);
    record[ReservedInRecord] = slot.Reserved;
    record[VolumeInRecord] = slot.Volume;
    PutLittleWord(record + SlotWordInRecord, slot.SlotWord);
    PutLittleLong(record + LengthInRecord, slot.Length);
    PutLittleLong(record + LoopStartInRecord, slot.LoopStart);
    PutLittleLong(record + LoopEndInRecord, slot.LoopEnd);
}

std::string DirectoryPart(const std::string& name) {
    const auto slash = name.rfind('/');
    return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

// The mode the target is given: an existing regular file keeps its own, a new one gets what a
// normally created file gets.
mode_t TargetMode(const std::string& target_name) {
    struct stat existing {};
    if (::stat(target_name.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
        return existing.st_mode & PermissionBits;
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return NewFileMode & ~mask;
}

}  // namespace

void BuildTargetHeader(const SongModel& model, std::uint8_t pattern_count, TargetHeader& header) {
    header.fill(0);
    std::copy(std::begin(Signature), std::end(Signature), header.begin() + SignatureOffset);
    PutTextField(header.data() + TitleOffset, model.Title);
    header[PatternCountOffset] = pattern_count;
    header[MarkerOffset] = MarkerValue;
    PutLittleWord(header.data() + ChannelCountOffset, model.ChannelCount);
    std::copy(model.Orders.begin(), model.Orders.end(), header.begin() + OrdersOffset);
    for (std::size_t i = 0; i < SampleRecordCount; ++i) {
        PutSampleRecord(header.data() + SampleRecordsOffset + i * SampleRecordSize, model.Slots[i]);
    }
}

WriteOutcome WriteTargetTo(int fd, const SongModel& model) {
    const auto pattern_count = static_cast<std::uint8_t>(LastUsedPattern(model) + 1);
    TargetHeader header;
    BuildTargetHeader(model, pattern_count, header);

    std::array<iovec, MostPieces> pieces;
    std::size_t count = 0;
    pieces[count++] = {header.data(), header.size()};
    pieces[count++] = {model.Patterns, pattern_count * PatternSize(model.ChannelCount)};
    for (const auto& slot : model.Slots) {
        if (slot.Body != nullptr) {
            pieces[count++] = {slot.Body, slot.Length};
        }
    }
    std::uint64_t bytes = 0;
    for (std::size_t i = 0; i < count; ++i) {
        bytes += pieces[i].iov_len;
    }
    const int error = WriteAll(fd, std::span(pieces.data(), count));
    return error != 0 ? WriteOutcome{error} : WriteOutcome{0, pattern_count, bytes};
}

WriteOutcome WriteTarget(const SongModel& model, const std::string& target_name) {
    std::string temporary = DirectoryPart(target_name);
    temporary += TemporaryName;
    // mkostemp creates the file itself (O_CREAT | O_EXCL), so it never follows a planted link.
    OpenFile file(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!file.IsOpen()) {
        return {errno};
    }
    WriteOutcome written;
    int error = ::fchmod(file.Fd, TargetMode(target_name)) == 0 ? 0 : errno;
    if (error == 0) {
        written = WriteTargetTo(file.Fd, model);
        error = written.Error;
    }
    const int close_error = file.Close();
    if (error == 0) {
        error = close_error;
    }
    if (error == 0 && ::rename(temporary.c_str(), target_name.c_str()) != 0) {
        error = errno;
    }
    if (error != 0) {
        ::unlink(temporary.c_str());
        return {error};
    }
    return written;
}
