#include "fuzz/fuzz_support.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "convert/kvl_to_mod.h"
#include "convert/mod_to_kvl.h"

void Require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "unsound conversion: %s\n", what);
        std::abort();
    }
}

MemoryFile::MemoryFile(const char* name) : Descriptor(::memfd_create(name, MFD_CLOEXEC)) {
    Require(Descriptor >= 0, "memfd_create failed");
}

SourceFile MemoryFile::Hold(Span bytes) const {
    Require(::ftruncate(Descriptor, 0) == 0, "cannot empty a memory file");
    Require(bytes.empty() || ::pwrite(Descriptor, bytes.data(), bytes.size(), 0) ==
                                 static_cast<ssize_t>(bytes.size()),
            "cannot fill a memory file");
    SourceFile source;
    source.Status = SourceStatus::Opened;
    source.File = OpenFile(::dup(Descriptor));
    source.Size = bytes.size();
    Require(source.File.IsOpen(), "cannot open a memory file");
    return source;
}

ConversionRun ConvertWithVeldran(Span mod) {
    ConversionRun run;
    OwnedSong song;
    Require(song.Ready(), "no pattern store");
    KvlImage image;
    run.Report = ConvertModToKvl(song.Model, mod, true, image);
    if (run.Report.Converted()) {
        run.Target = GatheredBytes(image.File);
        run.Patterns = image.PatternsStored;
        Require(run.Target.size() == run.Report.TargetBytes, "the report's size is not the KVL's");
    }
    return run;
}

ConversionRun ConvertWithKvl2Mod(Span kvl) {
    ConversionRun run;
    OwnedSong song;
    Require(song.Ready(), "no pattern store");
    ModImage image;
    run.Report = ConvertKvlToMod(song.Model, kvl, kvl.size(), true, image);
    if (run.Report.Converted()) {
        run.Target = GatheredBytes(image.File);
        run.Patterns = image.PatternsWritten;
        Require(run.Target.size() == run.Report.TargetBytes, "the report's size is not the MOD's");
    }
    return run;
}

std::uint32_t LossCount(const ConversionReport& report, LossKind kind) {
    for (const LossItem& item : report.Losses) {
        if (item.Kind == kind) {
            return item.Count;
        }
    }
    return 0;
}
