#include "converter/target_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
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

// The header, order list and sample table, for `pattern_count` stored patterns.
using TargetHeader = std::array<std::uint8_t, HeaderSize>;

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

std::string DirectoryPart(const std::string& name) {
    const auto slash = name.rfind('/');
    return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

// How a target name is written. A regular file, or a name not taken yet, is replaced through a
// temporary file. Anything else that exists is written into as it stands: renaming a file over
// a device, a FIFO or a socket would replace the node itself (as root, /dev/null), where the
// user asked for the bytes to go through it.
enum class TargetKind : std::uint8_t { Replace, WriteInto };

struct TargetPlan {
    TargetKind Kind = TargetKind::Replace;
    mode_t Mode = 0;  // for Replace: what the new file gets
    int Error = 0;    // the name cannot be a target
};

TargetPlan PlanTarget(const std::string& target_name) {
    struct stat existing {};
    // stat follows a link: a link to a device is written through, a link to a directory is
    // refused like the directory; a link to a regular file, or a dangling one, is replaced.
    if (::stat(target_name.c_str(), &existing) != 0) {
        if (errno != ENOENT) {
            return {.Error = errno};
        }
        const mode_t mask = ::umask(0);
        ::umask(mask);
        return {.Kind = TargetKind::Replace, .Mode = NewFileMode & ~mask};
    }
    if (S_ISDIR(existing.st_mode)) {
        return {.Error = EISDIR};
    }
    if (S_ISREG(existing.st_mode)) {
        return {.Kind = TargetKind::Replace, .Mode = existing.st_mode & PermissionBits};
    }
    return {.Kind = TargetKind::WriteInto};
}

WriteOutcome WriteInto(const SongModel& model, const std::string& target_name) {
    OpenFile file(::open(target_name.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
    if (!file.IsOpen()) {
        return {errno};
    }
    WriteOutcome written = WriteTargetTo(file.Fd, model);
    const int close_error = file.Close();
    return written.Ok() && close_error != 0 ? WriteOutcome{close_error} : written;
}

WriteOutcome ReplaceFile(const SongModel& model, const std::string& target_name, mode_t mode) {
    std::string temporary = DirectoryPart(target_name);
    temporary += TemporaryName;
    // mkostemp creates the file itself (O_CREAT | O_EXCL), so it never follows a planted link.
    OpenFile file(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!file.IsOpen()) {
        return {errno};
    }
    WriteOutcome written;
    int error = ::fchmod(file.Fd, mode) == 0 ? 0 : errno;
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

}  // namespace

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
    const TargetPlan plan = PlanTarget(target_name);
    if (plan.Error != 0) {
        return {plan.Error};
    }
    return plan.Kind == TargetKind::Replace ? ReplaceFile(model, target_name, plan.Mode)
                                            : WriteInto(model, target_name);
}
