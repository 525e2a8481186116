// SPDX-License-Identifier: MIT
// The library's C interface over the conversions, the probe and the listing. Each thread keeps
// one song model for all its conversions, which every load defines whole, so that a call neither
// takes nor clears the model's 64 KB again; every call makes a result of its own. Memory that
// cannot be had, whether for the model, a block of the conversion or a text of the result, ends
// the call with VELDRAN_NO_MEMORY, and a check within the library that fails ends it with
// VELDRAN_INTERNAL_FAULT: neither leaves anything behind but the result.
#include "veldran.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "convert/kvl_to_mod.h"
#include "convert/mod_to_kvl.h"
#include "kvl/kvl_listing.h"
#include "kvl/kvl_reader.h"
#include "libveldran/result.h"
#include "mod/source_layout.h"
#include "util/contract.h"

namespace {

// What the text accessors give when they have nothing to say, so that a caller may print the
// answer without testing it for null. It is static and stays valid after any result is freed.
constexpr const char* NoText = "";

// Views of literals, so that wording a failure for want of memory takes no memory until a result
// stores it.
constexpr std::string_view MemoryToConvert = "not enough memory to convert";
constexpr std::string_view MemoryToList = "not enough memory to list";
constexpr const char* TruncatedModule =
    "the MOD module ends before its header says it does: its missing cells are taken as empty "
    "and its missing sample bytes as silence";

// The first version of each struct that a caller gives: what a later one must begin with.
constexpr std::uint32_t FirstOptionsSize = sizeof(veldran_options);
constexpr std::uint32_t FirstProbeInfoSize = sizeof(veldran_probe_info);
// Each bit that WantsOf acts on must be in this mask too, or a call that sets it is refused as
// asking for something unknown.
constexpr std::uint32_t KnownWants = VELDRAN_WANT_LOSSES;

// The switch has no default, so that a compiler can warn of a status added without a case.
// OutOfMemory leaves it for the return below, which also gives a value outside the enum an answer.
veldran_status StatusOf(ConversionStatus status) {
    switch (status) {
        case ConversionStatus::Converted:
            return VELDRAN_OK;
        case ConversionStatus::NotAModule:
            return VELDRAN_NOT_A_MODULE;
        case ConversionStatus::DoesNotFit:
            return VELDRAN_DOES_NOT_FIT;
        case ConversionStatus::OutOfMemory:
            break;
    }
    return VELDRAN_NO_MEMORY;
}

// A refusal in the words of a library's caller: what the bytes are not, then what was found.
std::string LibraryMessage(const ConversionReport& report) {
    // The source format picks the wording: a refused MOD is described as a MOD, a refused KVL as a
    // KVL.
    const bool mod = report.Way == Direction::ModToKvl;
    switch (report.Status) {
        case ConversionStatus::Converted:
            return {};
        case ConversionStatus::NotAModule:
            // The plus binds tighter than the conditional, so the reason joins the KVL wording
            // alone; the MOD wording already names its one cause.
            return mod ? "not a MOD module: no known signature (M.K., FLT4, 6CHN, 8CHN) at byte "
                         "1080"
                       : "not a sound KVL module: " + report.Reason;
        case ConversionStatus::DoesNotFit:
            // The parentheses make the reason follow either wording, unlike the case above.
            return (mod ? "too many patterns for a KVL module: "
                        : "a MOD module cannot hold the song: ") +
                   report.Reason;
        case ConversionStatus::OutOfMemory:
            break;
    }
    // Convert throws on OutOfMemory before it reaches Take, so its own callers get these words
    // through Guarded rather than from here.
    return std::string(MemoryToConvert);
}

// A new result in *result, or the status of a call that cannot have one.
veldran_result* NewResult(veldran_result** result, veldran_status& status) {
    // Without a place for the result there is nowhere to put words either, so the status alone
    // tells of it.
    if (result == nullptr) {
        status = VELDRAN_BAD_ARGUMENT;
        return nullptr;
    }
    *result = new (std::nothrow) veldran_result;
    // The allocation runs outside Guarded, hence the nothrow form: no exception may reach a C
    // caller. On failure *result is null, which veldran_result_status reads as VELDRAN_NO_MEMORY,
    // so both ways of asking agree.
    status = *result == nullptr ? VELDRAN_NO_MEMORY : VELDRAN_OK;
    return *result;
}

// Goes through Emptied, so the result keeps nothing but the status and the words, and hands back
// the status for the caller to return at once.
veldran_status BadArgument(veldran_result& result, const std::string& why) {
    return Emptied(result, VELDRAN_BAD_ARGUMENT, why);
}

// Why `bytes` and `size` are not bytes to read; empty when they are.
std::string WhyNotBytes(const void* bytes, std::size_t size) {
    // Null is tested first, so a null pointer with size 0 is reported as the null pointer.
    if (bytes == nullptr) {
        return "bytes is NULL";
    }
    return size == 0 ? "size is 0" : "";
}

// What the options ask for, or why they cannot be taken: a size below the first version's, or
// a field or a bit that this version does not know set.
struct Wants {
    // Means something only while WhyNot is empty; a refusal leaves it false.
    bool Losses = false;
    std::string WhyNot;
};

// The order of the tests matters: the size comes first, because until it is known to cover
// veldran_options no later field may be read. Null options are the defaults, with no losses asked
// for.
Wants WantsOf(const veldran_options* options) {
    if (options == nullptr) {
        return {};
    }
    if (options->size < FirstOptionsSize) {
        return {.WhyNot = "options->size is " + std::to_string(options->size) + ", less than the " +
                          std::to_string(FirstOptionsSize) + " bytes of veldran_options"};
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(options);
    // Looks at the bytes past the struct known here. A caller with a struct 8 bytes longer is
    // accepted while those 8 bytes are zero, and refused once one of them is set, rather than
    // having its wish silently dropped. With an equal size the range is empty and nothing is
    // refused.
    if (std::any_of(bytes + sizeof(veldran_options), bytes + options->size,
                    [](unsigned char byte) { return byte != 0; })) {
        return {.WhyNot = "options sets a field that this version of the library (" +
                          std::string(VELDRAN_VERSION_STRING) + ") does not know"};
    }
    if ((options->wants & ~KnownWants) != 0) {
        return {.WhyNot = "options->wants has a bit that this version of the library (" +
                          std::string(VELDRAN_VERSION_STRING) + ") does not know"};
    }
    return {.Losses = (options->wants & VELDRAN_WANT_LOSSES) != 0, .WhyNot = {}};
}

// WebAssembly without threads, as the page is built, has no thread-local storage: its one
// thread's model is a plain static one.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
#define VELDRAN_PER_THREAD static
#else
#define VELDRAN_PER_THREAD thread_local
#endif

// The song model of the calling thread: made on its first conversion and kept until the thread
// ends; null, to be tried again next time, when its memory cannot be had.
SongModel* ThreadModel() {
    // One model for each thread means that conversions on different threads need no lock. The
    // pointer returned below is borrowed: the thread's unique_ptr keeps ownership, so it must be
    // neither freed nor passed to another thread.
    VELDRAN_PER_THREAD std::unique_ptr<OwnedSong> kept;
    if (kept == nullptr) {
        kept.reset(new (std::nothrow) OwnedSong);
        // The object can exist without the memory it needs. Dropping it here leaves kept null, so
        // the next call starts afresh instead of finding a model that cannot be used.
        if (kept != nullptr && !kept->Ready()) {
            kept.reset();
        }
    }
    return kept == nullptr ? nullptr : &kept->Model;
}

// Where the converted module goes: a block of the result's own, or the caller's memory.
struct Target {
    // Kept apart from Bytes because null Bytes has two meanings: with this false the result makes
    // its own block, with it true and Capacity 0 the caller merely wants to learn the size.
    bool Callers = false;
    unsigned char* Bytes = nullptr;
    std::size_t Capacity = 0;
};

// The report's facts and words into the result, and the module's bytes where the target says.
template <typename Image>
veldran_status Take(veldran_result& result, ConversionReport& report, const Image& image,
                    const Target& target) {
    result.Way = report.Way;
    result.Status = StatusOf(report.Status);
    // A refused conversion stops here with HasSong still false, so the song and summary accessors
    // have nothing to show for it. The report is not used again, so its message can be moved out.
    if (result.Status != VELDRAN_OK) {
        result.Message = LibraryMessage(report);
        result.ProgramMessage = std::move(report.Message);
        return result.Status;
    }
    result.Truncated = report.Truncated;
    result.Losses = std::move(report.Losses);
    result.Facts = report.Song;
    const std::string_view title = result.Facts.Title.View();
    // Cuts the title at its first zero byte: "abc" padded with zeros becomes "abc". With no zero
    // byte, find gives npos and substr keeps the whole view.
    result.Title = title.substr(0, title.find('\0'));
    // The title pointer leads into result.Title, which must therefore be set before this and left
    // alone afterwards. The result cannot be copied, so the pointer cannot end up in another one.
    result.Song = {.size = sizeof(veldran_song),
                   .channels = result.Facts.Channels,
                   .patterns = static_cast<std::uint32_t>(result.Facts.PatternsRead),
                   .patterns_written = static_cast<std::uint32_t>(result.Facts.PatternsWritten),
                   .samples = static_cast<std::uint32_t>(result.Facts.Samples),
                   .song_length = static_cast<std::uint32_t>(result.Facts.SongLength),
                   .module_size = static_cast<std::uint32_t>(image.File.Bytes),
                   .title = result.Title.c_str()};
    result.HasSong = true;
    const std::size_t bytes = image.File.Bytes;
    if (target.Callers) {
        // The song is filled in before this test on purpose: if the module takes 5000 bytes and
        // the capacity is 4096, nothing is written to the target, but module_size says 5000 and
        // the caller can come back with enough.
        if (target.Capacity < bytes) {
            result.Status = VELDRAN_TARGET_TOO_SMALL;
            result.Message = "the module takes " + std::to_string(bytes) + " bytes, capacity is " +
                             std::to_string(target.Capacity);
            return result.Status;
        }
        // The span ends with the module and not with the capacity, which may be larger.
        CopyGatheredFile(image.File, std::span(target.Bytes, bytes));
        return VELDRAN_OK;
    }
    // The block belongs to the result from this moment, so its destructor frees it whatever
    // happens next.
    result.Module = AllocBlock(static_cast<std::uint32_t>(bytes));
    if (result.Module == nullptr) {
        // Thrown rather than returned, so that Guarded empties the result: the song and losses
        // filled in above must not outlive a conversion that gave no module.
        throw std::bad_alloc();
    }
    result.ModuleSize = bytes;
    CopyGatheredFile(image.File, std::span(result.Module, bytes));
    return VELDRAN_OK;
}

// A view and no copy: the caller's bytes must stay in place and unchanged until the call returns.
ByteView BytesOf(const void* bytes, std::size_t size) {
    return ByteView(static_cast<const std::uint8_t*>(bytes), size);
}

// One conversion of the interface: the arguments checked, the thread's song model, an image of
// the call's own, and the module where the target says.
template <typename Image, typename Conversion>
veldran_status Convert(const void* bytes, std::size_t size, const veldran_options* options,
                       const Target& target, veldran_result** result,
                       std::string_view program_memory_words, Conversion convert) {
    // The result is made before any argument is looked at, so that a refusal can carry its words.
    // All that follows runs inside Guarded, since even building a message may run out of memory.
    veldran_status status = VELDRAN_OK;
    veldran_result* made = NewResult(result, status);
    if (made == nullptr) {
        return status;
    }
    return Guarded(*made, MemoryToConvert, program_memory_words, [&] {
        const Wants wants = WantsOf(options);
        const std::string why_not = WhyNotBytes(bytes, size);
        if (!why_not.empty()) {
            return BadArgument(*made, why_not);
        }
        if (!wants.WhyNot.empty()) {
            return BadArgument(*made, wants.WhyNot);
        }
        // A null target with capacity 0 passes: it is the way to ask for the size, and ends in
        // VELDRAN_TARGET_TOO_SMALL with the song's facts.
        if (target.Callers && target.Bytes == nullptr && target.Capacity != 0) {
            return BadArgument(
                *made, "target is NULL, but capacity is " + std::to_string(target.Capacity));
        }
        // Asked for after the arguments have passed, so a call that is refused does not make a
        // thread's model.
        SongModel* model = ThreadModel();
        if (model == nullptr) {
            throw std::bad_alloc();
        }
        // Take copies the module out of image.File, so the image has to live until Take has
        // returned.
        Image image;
        ConversionReport report = convert(*model, BytesOf(bytes, size), wants.Losses, image);
        // Thrown so that this shortage gets the same words and the same emptied result as one that
        // surfaces as an exception.
        if (report.Status == ConversionStatus::OutOfMemory) {
            throw std::bad_alloc();
        }
        return Take(*made, report, image, target);
    });
}

veldran_status ModToKvl(const void* bytes, std::size_t size, const veldran_options* options,
                        const Target& target, veldran_result** result) {
    // The image type is given explicitly and decides what the conversion fills; the lambda brings
    // the conversion to the one shape that Convert calls.
    return Convert<KvlImage>(bytes, size, options, target, result, NotEnoughMemory,
                             [](SongModel& model, ByteView mod, bool losses, KvlImage& image) {
                                 return ConvertModToKvl(model, mod, losses, image);
                             });
}

veldran_status KvlToMod(const void* bytes, std::size_t size, const veldran_options* options,
                        const Target& target, veldran_result** result) {
    return Convert<ModImage>(bytes, size, options, target, result, KvlToModMemory,
                             [](SongModel& model, ByteView kvl, bool losses, ModImage& image) {
                                 // The whole file is at hand, so its size is simply that of the
                                 // view.
                                 return ConvertKvlToMod(model, kvl, kvl.size(), losses, image);
                             });
}

}  // namespace

extern "C" {

veldran_status veldran_mod_to_kvl(const void* bytes, size_t size, const veldran_options* options,
                                  veldran_result** result) {
    // The empty target has Callers false, so the module goes into a block that the result owns.
    return ModToKvl(bytes, size, options, {}, result);
}

veldran_status veldran_kvl_to_mod(const void* bytes, size_t size, const veldran_options* options,
                                  veldran_result** result) {
    return KvlToMod(bytes, size, options, {}, result);
}

veldran_status veldran_mod_to_kvl_into(const void* bytes, size_t size,
                                       const veldran_options* options, void* target,
                                       size_t capacity, veldran_result** result) {
    // Callers is set even when target is null, so that Convert can tell a question about the size
    // from a call without a target.
    return ModToKvl(
        bytes, size, options,
        {.Callers = true, .Bytes = static_cast<unsigned char*>(target), .Capacity = capacity},
        result);
}

veldran_status veldran_kvl_to_mod_into(const void* bytes, size_t size,
                                       const veldran_options* options, void* target,
                                       size_t capacity, veldran_result** result) {
    return KvlToMod(
        bytes, size, options,
        {.Callers = true, .Bytes = static_cast<unsigned char*>(target), .Capacity = capacity},
        result);
}

// Makes no result: what it finds goes into info, whose size field the caller must set beforehand.
// When that size is too small, info is left untouched.
veldran_status veldran_probe(const void* bytes, size_t size, veldran_probe_info* info) {
    if (info == nullptr || info->size < FirstProbeInfoSize) {
        return VELDRAN_BAD_ARGUMENT;
    }
    // Filled here and copied out once at the end, so info does not show a half-made answer.
    // Starting from zeros leaves channels and signature zero when neither format is found.
    veldran_probe_info found{};
    found.size = sizeof(veldran_probe_info);
    found.format = VELDRAN_FORMAT_NEITHER;
    // Stands when bytes is null; info is still filled in then, with VELDRAN_FORMAT_NEITHER.
    veldran_status status = VELDRAN_BAD_ARGUMENT;
    if (bytes != nullptr) {
        status = VELDRAN_NOT_A_MODULE;
        const ByteView view = BytesOf(bytes, size);
        try {
            // Hands over the header alone, with the size of the whole file beside it. The min is
            // needed because first() may not ask for more bytes than the view has.
            const KvlReadResult kvl =
                ReadKvlHeader(view.first(std::min(size, KvlLayout::HeaderSize)), size);
            const SourceLayout layout = DetectLayout(view);
            // KVL is tried first, so bytes that would pass as both are reported as KVL.
            if (kvl.Ok()) {
                found.format = VELDRAN_FORMAT_KVL;
                found.channels = kvl.Module.ChannelCount;
                std::memcpy(found.signature, KvlLayout::Signature, KvlLayout::SignatureSize);
                status = VELDRAN_OK;
            } else if (layout != SourceLayout::Unrecognised) {
                found.format = VELDRAN_FORMAT_MOD;
                found.channels = ChannelsOf(layout);
                // Copied from the file, since several signatures are possible. This relies on
                // DetectLayout recognising a layout only in a view that reaches past the
                // signature.
                std::memcpy(found.signature, view.data() + ModLayout::SignatureOffset,
                            ModLayout::SignatureSize);
                status = VELDRAN_OK;
            }
        } catch (const std::bad_alloc&) {
            // Both calls that may throw come before the format is set, so found still says
            // VELDRAN_FORMAT_NEITHER here.
            status = VELDRAN_NO_MEMORY;
        }
    }
    // A caller with a larger struct keeps its bytes past the known fields as they were, and can
    // tell from the size written back how far the answer goes.
    std::memcpy(info, &found, std::min<std::size_t>(info->size, sizeof(found)));
    info->size = static_cast<std::uint32_t>(std::min<std::size_t>(info->size, sizeof(found)));
    return status;
}

veldran_status veldran_kvl_listing(const void* bytes, size_t size, int32_t part,
                                   veldran_result** result) {
    veldran_status status = VELDRAN_OK;
    veldran_result* made = NewResult(result, status);
    if (made == nullptr) {
        return status;
    }
    return Guarded(*made, MemoryToList, ListingMemory, [&] {
        const std::string why_not = WhyNotBytes(bytes, size);
        if (!why_not.empty()) {
            return BadArgument(*made, why_not);
        }
        const KvlReadResult read = ReadKvl(BytesOf(bytes, size));
        if (!read.Ok()) {
            // Set directly and not through Emptied: the result is fresh and has nothing to clear.
            made->Status = VELDRAN_NOT_A_MODULE;
            made->Message = "not a sound KVL module: " + read.Reason;
            made->ProgramMessage = std::string(NotSoundKvlModule) + read.Reason;
            return made->Status;
        }
        const KvlModule& module = read.Module;
        // VELDRAN_LIST_NO_PATTERNS is the lowest value accepted; from 0 up, part is a pattern
        // number. With 5 patterns, 4 passes and 5 is refused with "patterns 0 to 4". The sign is
        // tested before the cast, so a negative part is not taken for a huge number.
        if (part < VELDRAN_LIST_NO_PATTERNS ||
            (part >= 0 && static_cast<std::uint32_t>(part) >= module.PatternCount)) {
            // A module without patterns gets its own wording, because PatternCount - 1 would name
            // no pattern.
            return BadArgument(
                *made, "part is " + std::to_string(part) + ", but the module stores " +
                           (module.PatternCount == 0
                                ? std::string("no pattern")
                                : "patterns 0 to " + std::to_string(module.PatternCount - 1)));
        }
        const ListingPart shown = part == VELDRAN_LIST_ALL           ? ListingPart::Everything
                                  : part == VELDRAN_LIST_NO_PATTERNS ? ListingPart::NoPatterns
                                                                     : ListingPart::OnePattern;
        // The 0 keeps the negative special values from being cast to an enormous index.
        made->Listing = ListKvlModule(
            module, shown, shown == ListingPart::OnePattern ? static_cast<std::size_t>(part) : 0);
        return made->Status;
    });
}

// Null is allowed, as delete ignores it. The bytes, messages, song and loss texts handed out from
// this result all die with it.
void veldran_result_free(veldran_result* result) {
    delete result;
}

veldran_status veldran_result_status(const veldran_result* result) {
    // NewResult leaves a null pointer when it cannot allocate, so null is read as that failure.
    return result == nullptr ? VELDRAN_NO_MEMORY : result->Status;
}

const unsigned char* veldran_result_bytes(const veldran_result* result, size_t* size) {
    const unsigned char* bytes = nullptr;
    size_t count = 0;
    // A result holds a module or a listing, not both. With neither, the answer is null and a size
    // of 0. The size of a listing leaves out its terminating zero.
    if (result != nullptr && result->Module != nullptr) {
        bytes = result->Module;
        count = result->ModuleSize;
    } else if (result != nullptr && !result->Listing.empty()) {
        bytes = reinterpret_cast<const unsigned char*>(result->Listing.data());
        count = result->Listing.size();
    }
    if (size != nullptr) {
        *size = count;
    }
    return bytes;
}

const char* veldran_result_message(const veldran_result* result) {
    return result == nullptr ? NoText : result->Message.c_str();
}

const char* veldran_result_warning(const veldran_result* result) {
    // Truncated is set once a conversion has come off, so a refused module gives no warning.
    return result != nullptr && result->Truncated ? TruncatedModule : NoText;
}

const veldran_song* veldran_result_song(const veldran_result* result) {
    // Also there after VELDRAN_TARGET_TOO_SMALL, which is how a caller reads the size it needs.
    return result != nullptr && result->HasSong ? &result->Song : nullptr;
}

const char* veldran_result_summary(const veldran_result* result) {
    if (result == nullptr || !result->HasSong) {
        return NoText;
    }
    // An empty Summary means not made yet. The first call writes to the result although it is
    // const, so threads that share one must not make that call at the same time.
    if (result->Summary.empty()) {
        try {
            result->Summary = SummaryText(result->Way, result->Facts);
        } catch (const std::bad_alloc&) {
            // Summary stays empty, so a later call tries again.
            return NoText;
        }
    }
    return result->Summary.c_str();
}

uint32_t veldran_result_loss_count(const veldran_result* result) {
    return result == nullptr ? 0 : static_cast<uint32_t>(result->Losses.size());
}

const char* veldran_result_loss(const veldran_result* result, uint32_t index,
                                veldran_loss_kind* kind, uint32_t* count) {
    // An index past the end is no error: it gives null, with kind and count set to 0, so a caller
    // may loop until null. Either out pointer may be null.
    const bool there = result != nullptr && index < result->Losses.size();
    if (kind != nullptr) {
        *kind = there ? result->Losses[index].Kind : static_cast<veldran_loss_kind>(0);
    }
    if (count != nullptr) {
        *count = there ? result->Losses[index].Count : 0;
    }
    return there ? result->Losses[index].Text.c_str() : nullptr;
}

const char* veldran_status_text(int status) {
    // Compared as numbers: a number that is no status never becomes one of the enum's values.
    switch (status) {
        case VELDRAN_OK:
            return "converted";
        case VELDRAN_BAD_ARGUMENT:
            return "bad argument";
        case VELDRAN_NOT_A_MODULE:
            return "not a module";
        case VELDRAN_DOES_NOT_FIT:
            return "does not fit";
        case VELDRAN_NO_MEMORY:
            return "not enough memory";
        case VELDRAN_TARGET_TOO_SMALL:
            return "target too small";
        case VELDRAN_INTERNAL_FAULT:
            return "internal fault";
        default:
            // Keeps the answer printable for a number from a newer library or a caller's mistake.
            return "unknown status";
    }
}

const char* veldran_version(void) {
    return VELDRAN_VERSION_STRING;
}

// Compiled into the library, so a caller can compare it with the VELDRAN_VERSION of the header it
// was built with.
int32_t veldran_version_number(void) {
    return VELDRAN_VERSION;
}

}  // extern "C"
