// SPDX-License-Identifier: MIT
// Loads one module as a game engine does with libveldran, in C++: whatever the file holds, it
// asks the library what it is from its header, converts it the other way into memory of its own
// (asking the size first, then into a buffer it keeps), and shows the song's facts; a KVL module
// it lists too, as kvldump shows its header and samples.
//   engine SONG [TARGET]
// TARGET, if given, gets the converted module. Exit status: 0 converted, 1 a wrong command line
// or a library older than the header, 2 a file not read or written, 3 not converted, 4 a fault
// of the library.
//   c++ engine.cpp $(pkg-config --cflags --libs veldran) -o engine
#include <veldran.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

static_assert(VELDRAN_VERSION_AT_LEAST(1, 0, 0), "the calls below came with libveldran 1.0");

using Bytes = std::vector<unsigned char>;

// A result, freed when it goes.
struct Result {
    veldran_result* Raw = nullptr;
    Result() = default;
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    ~Result() { veldran_result_free(Raw); }
};

// What an engine does with each outcome: 0 to go on, or the exit status to stop with.
int ExitFor(veldran_status status) {
    switch (status) {
        case VELDRAN_OK:
        case VELDRAN_TARGET_TOO_SMALL:  // asked for the size: the buffer is made next
            return 0;
        case VELDRAN_BAD_ARGUMENT:
        case VELDRAN_NOT_A_MODULE:
        case VELDRAN_DOES_NOT_FIT:
        case VELDRAN_NO_MEMORY:
            return 3;
        case VELDRAN_INTERNAL_FAULT:
            return 4;
    }
    return 4;  // a status of a later library
}

// Whether a loss changes what a player plays, or only what a tracker shows.
bool Audible(veldran_loss_kind kind) {
    switch (kind) {
        case VELDRAN_LOSS_UNFIXED_HEADER_BYTES:
        case VELDRAN_LOSS_TITLES_CUT:
        case VELDRAN_LOSS_NAMES_CUT:
        case VELDRAN_LOSS_TEXTS_AFTER_NUL:
        case VELDRAN_LOSS_SLOT_FIELDS:
        case VELDRAN_LOSS_PATTERNS_UNNAMED:
        case VELDRAN_LOSS_SLOTS_ABOVE_31:
        case VELDRAN_LOSS_TEXTS_PADDED_WITH_SPACES:
        case VELDRAN_LOSS_EMPTY_SLOT_SETTINGS:
        case VELDRAN_LOSS_ORDER_ENTRY_AT_END:
        case VELDRAN_LOSS_BYTES_AFTER_SAMPLES:
            return false;
        case VELDRAN_LOSS_PANNING_DROPPED:
        case VELDRAN_LOSS_EXTENDED_DROPPED:
        case VELDRAN_LOSS_BREAK_ROWS_DROPPED:
        case VELDRAN_LOSS_LOUD_VOLUMES_LIMITED:
        case VELDRAN_LOSS_PERIODS_ABOVE_TABLE:
        case VELDRAN_LOSS_FINETUNES_IGNORED:
        case VELDRAN_LOSS_LOOPS_PAST_END:
        case VELDRAN_LOSS_LONG_SONG_LENGTH:
        case VELDRAN_LOSS_ODD_LENGTHS:
        case VELDRAN_LOSS_LOOPS_MOVED:
        case VELDRAN_LOSS_NO_END_MARKER:
        case VELDRAN_LOSS_ENTRIES_FROM_128:
        case VELDRAN_LOSS_ENTRIES_OUT_OF_RANGE:
        case VELDRAN_LOSS_NOTES_WITHOUT_PERIOD:
        case VELDRAN_LOSS_VOLUMES_ABOVE_64:
        case VELDRAN_LOSS_VOLUMES_BESIDE_EFFECTS:
        case VELDRAN_LOSS_UNUSED_CODES:
        case VELDRAN_LOSS_EFFECTS_HELD_AS_NONE:
        case VELDRAN_LOSS_RESTART_POSITION:
        case VELDRAN_LOSS_LOOPS_GROWN_PAST_END:
        case VELDRAN_LOSS_PERIODS_OFF_TABLE:
        case VELDRAN_LOSS_INSTRUMENTS_ABOVE_127:
        case VELDRAN_LOSS_LOOPS_CUT_AT_END:
        // Players read these to guess which tracker made a module, and play its quirks.
        case VELDRAN_LOSS_RESTART_BYTE:
        case VELDRAN_LOSS_LOOP_LENGTHS_ZERO:
        case VELDRAN_LOSS_SIGNATURE:
            return true;
    }
    return true;  // a kind of a later library: taken as heard
}

// The complaint of a call that did not come off; the result keeps its status too.
int Refused(const char* name, const Result& result) {
    const veldran_status status = veldran_result_status(result.Raw);
    const char* why = veldran_result_message(result.Raw);
    std::fprintf(stderr, "engine: %s: %s\n", name,
                 *why != '\0' ? why : veldran_status_text(status));
    return ExitFor(status);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "Usage: engine SONG [TARGET]\n");
        return 1;
    }
    // A program runs with the library it finds, which may be newer than its header, never older.
    if (veldran_version_number() < VELDRAN_VERSION) {
        std::fprintf(stderr, "engine: libveldran %s is older than its header, %s\n",
                     veldran_version(), VELDRAN_VERSION_STRING);
        return 1;
    }
    std::ifstream file(argv[1], std::ios::binary);
    const Bytes module((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (!file.is_open() || module.empty()) {
        std::fprintf(stderr, "engine: cannot read %s, or it is empty\n", argv[1]);
        return 2;
    }

    veldran_probe_info info = {};
    info.size = sizeof info;
    if (veldran_probe(module.data(), module.size(), &info) != VELDRAN_OK) {
        std::fprintf(stderr, "engine: %s: neither a MOD module nor a KVL module\n", argv[1]);
        return 3;
    }
    const bool mod = info.format == VELDRAN_FORMAT_MOD;
    std::printf("%s: a %s module, signature \"%s\", %u channels\n", argv[1], mod ? "MOD" : "KVL",
                info.signature, static_cast<unsigned>(info.channels));
    const auto convert = mod ? veldran_mod_to_kvl_into : veldran_kvl_to_mod_into;

    // The size first, then the module into memory the engine keeps.
    veldran_options options = VELDRAN_OPTIONS_INIT;
    options.wants = VELDRAN_WANT_LOSSES;
    Bytes converted;
    veldran_status status = VELDRAN_TARGET_TOO_SMALL;
    while (status == VELDRAN_TARGET_TOO_SMALL) {
        Result result;
        status = convert(module.data(), module.size(), &options, converted.data(), converted.size(),
                         &result.Raw);
        if (ExitFor(status) != 0) {
            return Refused(argv[1], result);
        }
        const veldran_song* song = veldran_result_song(result.Raw);
        if (status == VELDRAN_TARGET_TOO_SMALL) {
            converted.resize(song->module_size);
            continue;
        }
        std::printf(
            "\"%s\": %u channels, %u of %u patterns written, %u samples, %u positions, "
            "%u bytes\n",
            song->title, static_cast<unsigned>(song->channels),
            static_cast<unsigned>(song->patterns_written), static_cast<unsigned>(song->patterns),
            static_cast<unsigned>(song->samples), static_cast<unsigned>(song->song_length),
            static_cast<unsigned>(song->module_size));
        for (std::uint32_t i = 0; i < veldran_result_loss_count(result.Raw); ++i) {
            veldran_loss_kind kind{};
            const char* line = veldran_result_loss(result.Raw, i, &kind, nullptr);
            std::printf("  %s: %s\n", Audible(kind) ? "heard" : "seen", line);
        }
    }

    // The KVL module, as a tracker shows its header, order list and samples.
    const Bytes& kvl = mod ? converted : module;
    Result listing;
    status = veldran_kvl_listing(kvl.data(), kvl.size(), VELDRAN_LIST_NO_PATTERNS, &listing.Raw);
    if (status != VELDRAN_OK) {
        return Refused(argv[1], listing);
    }
    std::size_t size = 0;
    const unsigned char* text = veldran_result_bytes(listing.Raw, &size);
    std::fwrite(text, 1, size, stdout);

    if (argc == 3) {
        std::ofstream target(argv[2], std::ios::binary);
        target.write(reinterpret_cast<const char*>(converted.data()),
                     static_cast<std::streamsize>(converted.size()));
        if (!target.flush()) {
            std::fprintf(stderr, "engine: cannot write %s\n", argv[2]);
            return 2;
        }
    }
    return 0;
}
