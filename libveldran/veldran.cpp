// The library's C interface over the conversions and the listing. Every call makes a song model
// of its own and a result of its own, so calls share nothing; memory that cannot be had, whether
// for a block of the conversion or for a text of the result, ends the call with
// VELDRAN_NO_MEMORY and leaves nothing behind.
#include "veldran.h"

#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "convert/kvl_to_mod.h"
#include "convert/mod_to_kvl.h"
#include "kvl/kvl_listing.h"
#include "kvl/kvl_reader.h"
#include "project_version.h"

struct veldran_result {
    veldran_status Status = VELDRAN_OK;
    std::string Message;
    std::string Warning;
    std::string Summary;
    std::vector<LossItem> Losses;
    // The converted module, in a block of its own, or the listing's text.
    BlockHandle Module = nullptr;
    std::size_t ModuleSize = 0;
    std::string Listing;

    veldran_result() = default;
    veldran_result(const veldran_result&) = delete;
    veldran_result& operator=(const veldran_result&) = delete;
    ~veldran_result() { FreeBlock(Module); }
};

namespace {

constexpr const char* NoText = "";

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

// A result whose texts are all empty, so that nothing half made is shown: what memory ran out
// for, in the words of the program that does the same.
veldran_status OutOfMemory(veldran_result& result, std::string_view words) {
    FreeBlock(result.Module);
    result.Module = nullptr;
    result.ModuleSize = 0;
    result.Listing.clear();
    result.Warning.clear();
    result.Summary.clear();
    result.Losses.clear();
    result.Message.clear();
    result.Status = VELDRAN_NO_MEMORY;
    // The words of a refusal need memory too; when even they cannot be had, the status says it.
    try {
        result.Message = words;
    } catch (const std::bad_alloc&) {
    }
    return result.Status;
}

// The report's words, and the target's bytes in a block of the result's own.
template <typename Image>
veldran_status Take(veldran_result& result, ConversionReport& report, const Image& image) {
    result.Status = StatusOf(report.Status);
    result.Message = std::move(report.Message);
    result.Warning = std::move(report.Warning);
    result.Summary = std::move(report.Summary);
    result.Losses = std::move(report.Losses);
    if (result.Status != VELDRAN_OK) {
        return result.Status;
    }
    result.Module = AllocBlock(static_cast<std::uint32_t>(image.File.Bytes));
    if (result.Module == nullptr) {
        return VELDRAN_NO_MEMORY;
    }
    result.ModuleSize = static_cast<std::size_t>(image.File.Bytes);
    CopyGatheredFile(image.File, std::span(result.Module, result.ModuleSize));
    return VELDRAN_OK;
}

// A new result in *result, for a call whose arguments are checked: a null pointer or no bytes at
// all is a bad argument, which the result says.
veldran_result* Begin(const void* bytes, std::size_t size, veldran_result** result,
                      veldran_status& status) {
    if (result == nullptr) {
        status = VELDRAN_BAD_ARGUMENT;
        return nullptr;
    }
    *result = new (std::nothrow) veldran_result;
    if (*result == nullptr) {
        status = VELDRAN_NO_MEMORY;
        return nullptr;
    }
    status = bytes == nullptr || size == 0 ? VELDRAN_BAD_ARGUMENT : VELDRAN_OK;
    (*result)->Status = status;
    return status == VELDRAN_OK ? *result : nullptr;
}

ByteView BytesOf(const void* bytes, std::size_t size) {
    return ByteView(static_cast<const std::uint8_t*>(bytes), size);
}

// One conversion of the interface: a song model and an image of the call's own, the target's
// bytes into the result, and memory that runs out anywhere said as no memory.
template <typename Image, typename Conversion>
veldran_status Convert(const void* bytes, std::size_t size, veldran_result** result,
                       std::string_view memory_words, Conversion convert) {
    veldran_status status = VELDRAN_OK;
    veldran_result* made = Begin(bytes, size, result, status);
    if (made == nullptr) {
        return status;
    }
    try {
        OwnedSong song;
        if (!song.Ready()) {
            return OutOfMemory(*made, memory_words);
        }
        Image image;
        ConversionReport report = convert(song.Model, BytesOf(bytes, size), image);
        if (Take(*made, report, image) == VELDRAN_NO_MEMORY) {
            return OutOfMemory(*made, memory_words);
        }
        return made->Status;
    } catch (const std::bad_alloc&) {
        return OutOfMemory(*made, memory_words);
    }
}

}  // namespace

extern "C" {

veldran_status veldran_mod_to_kvl(const void* bytes, size_t size, veldran_result** result) {
    return Convert<KvlImage>(bytes, size, result, NotEnoughMemory,
                             [](SongModel& model, ByteView mod, KvlImage& image) {
                                 return ConvertModToKvl(model, mod, true, image);
                             });
}

veldran_status veldran_kvl_to_mod(const void* bytes, size_t size, veldran_result** result) {
    return Convert<ModImage>(bytes, size, result, KvlToModMemory,
                             [](SongModel& model, ByteView kvl, ModImage& image) {
                                 return ConvertKvlToMod(model, kvl, kvl.size(), true, image);
                             });
}

veldran_status veldran_kvl_listing(const void* bytes, size_t size, long part,
                                   veldran_result** result) {
    veldran_status status = VELDRAN_OK;
    veldran_result* made = Begin(bytes, size, result, status);
    if (made == nullptr) {
        return status;
    }
    try {
        const KvlReadResult read = ReadKvl(BytesOf(bytes, size));
        if (!read.Ok()) {
            made->Status = VELDRAN_NOT_A_MODULE;
            made->Message = std::string(NotSoundKvlModule) + read.Reason;
            return made->Status;
        }
        const KvlModule& module = read.Module;
        if (part < VELDRAN_LIST_NO_PATTERNS ||
            (part >= 0 && static_cast<unsigned long>(part) >= module.PatternCount)) {
            made->Status = VELDRAN_BAD_ARGUMENT;
            made->Message = "there is no pattern " + std::to_string(part) +
                            ": the module stores patterns 0 to " +
                            std::to_string(module.PatternCount - 1);
            return made->Status;
        }
        const ListingPart shown = part == VELDRAN_LIST_ALL           ? ListingPart::Everything
                                  : part == VELDRAN_LIST_NO_PATTERNS ? ListingPart::NoPatterns
                                                                     : ListingPart::OnePattern;
        made->Listing = ListKvlModule(
            module, shown, shown == ListingPart::OnePattern ? static_cast<std::size_t>(part) : 0);
        return made->Status;
    } catch (const std::bad_alloc&) {
        return OutOfMemory(*made, ListingMemory);
    }
}

void veldran_result_free(veldran_result* result) {
    delete result;
}

veldran_status veldran_result_status(const veldran_result* result) {
    return result == nullptr ? VELDRAN_NO_MEMORY : result->Status;
}

const unsigned char* veldran_result_bytes(const veldran_result* result, size_t* size) {
    const unsigned char* bytes = nullptr;
    size_t count = 0;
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
    return result == nullptr ? NoText : result->Warning.c_str();
}

const char* veldran_result_summary(const veldran_result* result) {
    return result == nullptr ? NoText : result->Summary.c_str();
}

size_t veldran_result_loss_count(const veldran_result* result) {
    return result == nullptr ? 0 : result->Losses.size();
}

const char* veldran_result_loss(const veldran_result* result, size_t index, veldran_loss_kind* kind,
                                unsigned long* count) {
    const bool there = result != nullptr && index < result->Losses.size();
    if (kind != nullptr) {
        *kind = there ? result->Losses[index].Kind : static_cast<veldran_loss_kind>(0);
    }
    if (count != nullptr) {
        *count = there ? result->Losses[index].Count : 0;
    }
    return there ? result->Losses[index].Text.c_str() : nullptr;
}

const char* veldran_status_text(veldran_status status) {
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
    }
    return "unknown status";
}

const char* veldran_version(void) {
    return VELDRAN_VERSION_TEXT;
}

}  // extern "C"
