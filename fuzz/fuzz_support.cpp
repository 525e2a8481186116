#include "fuzz/fuzz_support.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "kvl/kvl_writer.h"
#include "mod/source_layout.h"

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

VeldranRun ConvertWithVeldran(const MemoryFile& file, Span mod) {
    VeldranRun run;
    SourceFile source = file.Hold(mod);
    OwnedSong song;
    Require(song.Ready(), "no pattern store");
    const LayoutDetection detected = DetectLayout(source.File);
    Require(detected.Error == 0, "reading the memory file failed");
    run.Channels = ChannelsOf(detected.Layout);
    if (run.Channels == 0) {
        return run;
    }
    run.Loaded = LoadSourceCountingLosses(song.Model, source.File, run.Channels, run.Losses);
    Require(!source.File.IsOpen(), "the reader left the source open");
    if (run.Loaded.Status == LoadStatus::Loaded) {
        KvlImage image;
        BuildKvlImage(song.Model, image);
        run.Kvl = JoinedPieces(image.File.View());
        Require(run.Kvl.size() == image.File.Bytes, "the KVL image's size is not its pieces'");
    }
    return run;
}

Kvl2ModRun ConvertWithKvl2Mod(const MemoryFile& file, Span kvl) {
    Kvl2ModRun run;
    const SourceFile source = file.Hold(kvl);
    OwnedSong song;
    Require(song.Ready(), "no pattern store");
    ModImage image;
    run.Conversion = ConvertKvl(song.Model, source, true, image);
    if (run.Conversion.Outcome == ConversionOutcome::Converted) {
        run.Mod = JoinedPieces(image.File.View());
        run.PatternsWritten = image.PatternsWritten;
        Require(run.Mod.size() == image.File.Bytes, "the MOD image's size is not its pieces'");
    }
    return run;
}
