#include "kvldump/module_file.h"

#include <algorithm>
#include <array>

namespace {

ModuleFile Failed(ModuleFileStatus status, SystemError error) {
    ModuleFile file;
    file.Status = status;
    file.Error = error;
    return file;
}

}  // namespace

ModuleFile ReadModuleFile(const std::string& name) {
    const SourceFile source = OpenSource(name);
    if (source.Status == SourceStatus::NotRegular) {
        return Failed(ModuleFileStatus::NotRegular, 0);
    }
    if (source.Status != SourceStatus::Opened) {
        return Failed(ModuleFileStatus::CannotOpen, source.Error);
    }

    std::array<std::uint8_t, KvlLayout::HeaderSize> header{};
    const auto wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(source.Size, header.size()));
    const ReadResult header_read = ReadAt(source.File, 0, std::span(header).first(wanted));
    if (header_read.Error != 0) {
        return Failed(ModuleFileStatus::CannotRead, header_read.Error);
    }
    // A file that shrank while it was read is judged by the bytes it still had.
    const std::uint64_t size = header_read.Complete() ? source.Size : header_read.Got;

    ModuleFile file;
    file.Read = ReadKvlHeader(std::span(header).first(header_read.Got), size);
    if (file.Read.Ok()) {
        KvlModule& module = file.Read.Module;
        file.StoredPatterns.resize(module.PatternBytes());
        const ReadResult patterns_read =
            ReadAt(source.File, KvlLayout::PatternsOffset, file.StoredPatterns);
        if (patterns_read.Error != 0) {
            return Failed(ModuleFileStatus::CannotRead, patterns_read.Error);
        }
        if (!patterns_read.Complete()) {
            file.Read = ReadKvlHeader(header, KvlLayout::PatternsOffset + patterns_read.Got);
        }
        module.Patterns = file.StoredPatterns;
    }
    if (!file.Read.Ok()) {
        file.Status = ModuleFileStatus::NotSound;
        file.Reason = file.Read.Reason;
        return file;
    }
    file.Status = ModuleFileStatus::Read;
    return file;
}
