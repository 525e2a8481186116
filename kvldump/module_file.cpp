// SPDX-License-Identifier: MIT
#include "kvldump/module_file.h"

#include "kvldump/kvl_file.h"

namespace {

ModuleFile Failed(ModuleFileStatus status, SystemError error) {
    ModuleFile file;
    file.Status = status;
    file.Error = error;
    return file;
}

ModuleFile NotSound(std::string reason) {
    ModuleFile file = Failed(ModuleFileStatus::NotSound, 0);
    file.Reason = std::move(reason);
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

    const KvlFileHeader header = ReadKvlFileHeader(source);
    switch (header.Status()) {
        case KvlFileStatus::CannotRead:
            return Failed(ModuleFileStatus::CannotRead, header.Error);
        case KvlFileStatus::NotSound:
            return NotSound(header.Read.Reason);
        case KvlFileStatus::Read:
            break;
    }
    ModuleFile file;
    file.Read = header.Read;
    file.StoredPatterns.resize(file.Read.Module.PatternBytes());
    const KvlPartRead patterns =
        ReadKvlPart(source.File, header, KvlLayout::PatternsOffset, file.StoredPatterns);
    if (patterns.Status == KvlFileStatus::CannotRead) {
        return Failed(ModuleFileStatus::CannotRead, patterns.Error);
    }
    if (patterns.Status != KvlFileStatus::Read) {
        return NotSound(patterns.Reason);
    }
    file.Read.Module.Patterns = file.StoredPatterns;
    file.Status = ModuleFileStatus::Read;
    return file;
}
