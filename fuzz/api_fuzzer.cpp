// SPDX-License-Identifier: MIT
// The fuzz target over libveldran's C interface, both ways: arbitrary bytes as a MOD module and as
// a KVL module, and as a KVL module to list. Each call's status must be the one the bytes call for,
// read independently of the project's code; a KVL module from the library must be sound and come
// back through both conversions byte for byte, its MOD module differing from the source only in
// bytes the library's items name, with their counts, and the way back naming only what they
// imply (by the tests' own rules); a MOD module from a KVL module that the library says loses
// nothing must come back as the same song; every result's texts and items must hold together;
// the probe must say what the conversions find, and a conversion into the caller's memory must
// give the result's bytes. A finding is a crash, a sanitizer report or a failed check.
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "kvl/kvl_reader.h"
#include "tests/support/allocation_watch.h"
#include "tests/support/kvl_builder.h"
#include "tests/support/mod_builder.h"
#include "tests/support/way_back_bytes.h"
#include "veldran.h"

namespace {

constexpr veldran_options WithLosses = {sizeof(veldran_options), VELDRAN_WANT_LOSSES};

// A result freed when it goes.
struct Result {
    veldran_result* Raw = nullptr;
    veldran_status Status;

    template <typename Call>
    explicit Result(Call call) : Status(call(&Raw)) {
        Require(Raw != nullptr, "a call without a result");
        Require(veldran_result_status(Raw) == Status, "the result's status is not the call's");
    }
    Result(const Result&) = delete;
    ~Result() { veldran_result_free(Raw); }

    Bytes Out() const {
        std::size_t size = 0;
        const unsigned char* bytes = veldran_result_bytes(Raw, &size);
        return bytes == nullptr ? Bytes{} : Bytes(bytes, bytes + size);
    }
};

Result ModToKvl(Span mod) {
    return Result([&](veldran_result** r) {
        return veldran_mod_to_kvl(mod.data(), mod.size(), &WithLosses, r);
    });
}

Result KvlToMod(Span kvl) {
    return Result([&](veldran_result** r) {
        return veldran_kvl_to_mod(kvl.data(), kvl.size(), &WithLosses, r);
    });
}

// The same conversion into memory of the caller's: the size asked first, then the module into
// exactly that much, which must be the result's own bytes.
void CheckInto(Span source, bool to_kvl, const Result& own) {
    const auto into = [&](unsigned char* target, std::size_t capacity) {
        return [&, target, capacity](veldran_result** r) {
            return to_kvl ? veldran_mod_to_kvl_into(source.data(), source.size(), nullptr, target,
                                                    capacity, r)
                          : veldran_kvl_to_mod_into(source.data(), source.size(), nullptr, target,
                                                    capacity, r);
        };
    };
    const Result asked(into(nullptr, 0));
    if (own.Status != VELDRAN_OK) {
        Require(asked.Status == own.Status, "into the caller's memory, another status");
        return;
    }
    Require(asked.Status == VELDRAN_TARGET_TOO_SMALL, "a module fits no memory at all");
    const veldran_song* song = veldran_result_song(asked.Raw);
    Require(song != nullptr, "no song's facts for the size");
    Bytes target(song->module_size);
    const Result written(into(target.data(), target.size()));
    Require(written.Status == VELDRAN_OK && target == own.Out(),
            "into the caller's memory, other bytes");
}

// The items of a result, as the conversions make them.
std::vector<LossItem> ItemsOf(const Result& result) {
    std::vector<LossItem> items;
    for (std::uint32_t i = 0; i < veldran_result_loss_count(result.Raw); ++i) {
        veldran_loss_kind kind{};
        std::uint32_t count = 0;
        const char* text = veldran_result_loss(result.Raw, i, &kind, &count);
        items.push_back({.Kind = kind, .Count = count, .Text = text});
    }
    return items;
}

// The texts and items of a result hold together with its status.
void CheckWords(const Result& result) {
    const bool converted = result.Status == VELDRAN_OK;
    Require(converted == (std::strlen(veldran_result_message(result.Raw)) == 0),
            "a message without a refusal, or a refusal without a message");
    Require(converted == (std::strlen(veldran_result_summary(result.Raw)) != 0),
            "a summary without a conversion, or a conversion without a summary");
    Require(converted == (veldran_result_song(result.Raw) != nullptr),
            "the song's facts without a conversion, or a conversion without them");
    Require(converted == !result.Out().empty(), "bytes without a conversion, or none with one");
    for (std::uint32_t i = 0; i < veldran_result_loss_count(result.Raw); ++i) {
        veldran_loss_kind kind{};
        std::uint32_t count = 0;
        const char* text = veldran_result_loss(result.Raw, i, &kind, &count);
        Require(text != nullptr && *text != '\0' && kind != 0 && count != 0,
                "a loss item without a loss");
    }
    Require(veldran_result_loss(result.Raw, veldran_result_loss_count(result.Raw), nullptr,
                                nullptr) == nullptr,
            "an item past the last");
}

void CheckModToKvl(Span bytes) {
    const ModFacts facts = ReadModFacts(bytes);
    const Result kvl = ModToKvl(bytes);
    CheckWords(kvl);
    CheckInto(bytes, true, kvl);
    if (facts.Channels == 0) {
        Require(kvl.Status == VELDRAN_NOT_A_MODULE, "a file of no known layout is converted");
        return;
    }
    const bool fits = facts.PatternsNamed * facts.Channels <= 256;
    Require((kvl.Status == VELDRAN_OK) == fits && (fits || kvl.Status == VELDRAN_DOES_NOT_FIT),
            "the status is not what the order list calls for");
    if (!fits) {
        return;
    }
    const Bytes target = kvl.Out();
    Require(ReadKvlFacts(target).Sound, "the KVL module is not sound");
    const Result mod = KvlToMod(target);
    Require(mod.Status == VELDRAN_OK, "a KVL module the library made does not go back");
    const Bytes back = mod.Out();
    const bool warned = std::strlen(veldran_result_warning(kvl.Raw)) != 0;
    Require(FifthLawFault(ClassifyWayBack(bytes, back), ItemsOf(kvl), warned).empty(),
            "the way back changes a byte that the library's items do not name");
    Require(SixthLawFault(bytes, ItemsOf(mod)).empty(),
            "the way back names a loss that the library's items of the source do not");
    const Result again = ModToKvl(back);
    Require(again.Status == VELDRAN_OK && again.Out() == target,
            "KVL to MOD to KVL is not the identity");
}

void CheckKvlToMod(Span bytes) {
    const KvlFacts facts = ReadKvlFacts(bytes);
    const Result mod = KvlToMod(bytes);
    CheckWords(mod);
    CheckInto(bytes, false, mod);
    const veldran_status expected = !facts.Sound         ? VELDRAN_NOT_A_MODULE
                                    : !ModCanHold(facts) ? VELDRAN_DOES_NOT_FIT
                                                         : VELDRAN_OK;
    Require(mod.Status == expected, "the status is not what the bytes call for");
    Result listing([&](veldran_result** r) {
        return veldran_kvl_listing(bytes.data(), bytes.size(), VELDRAN_LIST_ALL, r);
    });
    Require((listing.Status == VELDRAN_OK) == facts.Sound, "a sound module is not listed");
    if (mod.Status != VELDRAN_OK) {
        return;
    }
    const Result back = ModToKvl(mod.Out());
    Require(back.Status == VELDRAN_OK && std::strlen(veldran_result_warning(back.Raw)) == 0,
            "the library does not read its own MOD module back whole");
    if (veldran_result_loss_count(mod.Raw) == 0 && veldran_result_loss_count(back.Raw) == 0) {
        const KvlReadResult before = ReadKvl(bytes);
        const Bytes after_bytes = back.Out();
        const KvlReadResult after = ReadKvl(after_bytes);
        Require(before.Ok() && after.Ok() && SameSong(before.Module, after.Module),
                "with nothing lost, KVL to MOD to KVL is not the same song");
    }
}

// The probe says KVL for a sound KVL module, MOD for a module of a known layout that is not
// one, and neither for everything else, as the tests' readers find them.
void CheckProbe(Span bytes) {
    veldran_probe_info info{};
    info.size = sizeof info;
    const veldran_status status = veldran_probe(bytes.data(), bytes.size(), &info);
    const bool kvl = ReadKvlFacts(bytes).Sound;
    const std::size_t channels = ReadModFacts(bytes).Channels;
    const std::uint32_t format = kvl             ? VELDRAN_FORMAT_KVL
                                 : channels != 0 ? VELDRAN_FORMAT_MOD
                                                 : VELDRAN_FORMAT_NEITHER;
    Require(info.format == format, "the probe says another format");
    Require((status == VELDRAN_OK) == (format != VELDRAN_FORMAT_NEITHER),
            "the probe's status is not its format's");
    Require(format != VELDRAN_FORMAT_MOD || info.channels == channels,
            "the probe says other channels");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const Span bytes(data, size);
    CheckModToKvl(bytes);
    CheckKvlToMod(bytes);
    CheckProbe(bytes);
    // The library keeps one block from the first conversion on: the thread's song model's store.
    Require(BlocksInUse() == 1, "a block was not given back, beside the thread's song model");
    return 0;
}
