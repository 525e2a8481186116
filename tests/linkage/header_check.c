/* SPDX-License-Identifier: MIT */
/* Uses every declaration of veldran.h once, so that a compiler checks each of them: compiled as
 * C and as C++ of several standards, with warnings as errors. */
#include <veldran.h>

/* A switch over every enumerator of each, and no other case: with -Wall (-Wswitch) a case left out
 * would fail, and none is needed for numbers that the type holds beyond them. */
static int IsStatus(veldran_status status) {
    switch (status) {
        case VELDRAN_OK:
        case VELDRAN_BAD_ARGUMENT:
        case VELDRAN_NOT_A_MODULE:
        case VELDRAN_DOES_NOT_FIT:
        case VELDRAN_NO_MEMORY:
        case VELDRAN_TARGET_TOO_SMALL:
        case VELDRAN_INTERNAL_FAULT:
            /* All seven status cases share this return, so any named status gives 1. */
            return 1;
    }
    /* Reached only by a number that is none of the enumerators. Without this return the function
       could end with no value, which the compiler would warn of. */
    return 0;
}

static int IsLossKind(veldran_loss_kind kind) {
    switch (kind) {
        case VELDRAN_LOSS_PANNING_DROPPED:
        case VELDRAN_LOSS_EXTENDED_DROPPED:
        case VELDRAN_LOSS_BREAK_ROWS_DROPPED:
        case VELDRAN_LOSS_LOUD_VOLUMES_LIMITED:
        case VELDRAN_LOSS_PERIODS_ABOVE_TABLE:
        case VELDRAN_LOSS_FINETUNES_IGNORED:
        case VELDRAN_LOSS_LOOPS_PAST_END:
        case VELDRAN_LOSS_LONG_SONG_LENGTH:
        case VELDRAN_LOSS_UNFIXED_HEADER_BYTES:
        case VELDRAN_LOSS_TITLES_CUT:
        case VELDRAN_LOSS_NAMES_CUT:
        case VELDRAN_LOSS_SLOTS_ABOVE_31:
        case VELDRAN_LOSS_SLOT_FIELDS:
        case VELDRAN_LOSS_ODD_LENGTHS:
        case VELDRAN_LOSS_LOOPS_MOVED:
        case VELDRAN_LOSS_NO_END_MARKER:
        case VELDRAN_LOSS_ENTRIES_FROM_128:
        case VELDRAN_LOSS_ENTRIES_OUT_OF_RANGE:
        case VELDRAN_LOSS_PATTERNS_UNNAMED:
        case VELDRAN_LOSS_NOTES_WITHOUT_PERIOD:
        case VELDRAN_LOSS_VOLUMES_ABOVE_64:
        case VELDRAN_LOSS_VOLUMES_BESIDE_EFFECTS:
        case VELDRAN_LOSS_UNUSED_CODES:
        case VELDRAN_LOSS_EFFECTS_HELD_AS_NONE:
        case VELDRAN_LOSS_RESTART_POSITION:
        case VELDRAN_LOSS_TEXTS_AFTER_NUL:
        case VELDRAN_LOSS_LOOPS_GROWN_PAST_END:
        case VELDRAN_LOSS_RESTART_BYTE:
        case VELDRAN_LOSS_LOOP_LENGTHS_ZERO:
        case VELDRAN_LOSS_LOOPS_CUT_AT_END:
        case VELDRAN_LOSS_EMPTY_SLOT_SETTINGS:
        case VELDRAN_LOSS_PERIODS_OFF_TABLE:
        case VELDRAN_LOSS_INSTRUMENTS_ABOVE_127:
        case VELDRAN_LOSS_TEXTS_PADDED_WITH_SPACES:
        case VELDRAN_LOSS_SIGNATURE:
        case VELDRAN_LOSS_ORDER_ENTRY_AT_END:
        case VELDRAN_LOSS_BYTES_AFTER_SAMPLES:
            return 1;
    }
    /* As in IsStatus, only a number outside the enumerators gets here. Zero is one of them, which
       is why main tests kind for 0 before it calls this. */
    return 0;
}

int main(void) {
    static const unsigned char bytes[1] = {0};
    unsigned char target[1];
    veldran_options options = VELDRAN_OPTIONS_INIT;
    veldran_probe_info info;
    veldran_result *result = 0;
    /* Starts at a real enumerator because C++ does not convert a plain 0 to an enum. It also means
       that IsLossKind accepts kind if veldran_result_loss leaves it alone. */
    veldran_loss_kind kind = VELDRAN_LOSS_PANNING_DROPPED;
    const veldran_song *song;
    uint32_t count = 0;
    size_t size = 0;
    veldran_status status;

    options.wants = VELDRAN_WANT_LOSSES;
    /* The same result pointer serves each call in turn, so each result has to be freed before the
       next call stores another one. The status values of these first calls are overwritten unread;
       only the one from veldran_kvl_listing is compared. */
    status = veldran_mod_to_kvl(bytes, sizeof bytes, &options, &result);
    veldran_result_free(result);
    status = veldran_kvl_to_mod(bytes, sizeof bytes, 0, &result);
    veldran_result_free(result);
    status = veldran_mod_to_kvl_into(bytes, sizeof bytes, &options, target, sizeof target, &result);
    veldran_result_free(result);
    /* Passes null options, and a null target with size 0, where the call above passes real ones. */
    status = veldran_kvl_to_mod_into(bytes, sizeof bytes, 0, 0, 0, &result);
    song = veldran_result_song(result);
    veldran_result_free(result);
    /* The rest of info is still uninitialised here, so its size has to be set before veldran_probe
       gets the struct. info.format is read only once the probe has returned VELDRAN_OK, since &&
       stops at the first false operand. */
    info.size = sizeof info;
    if (veldran_probe(bytes, sizeof bytes, &info) == VELDRAN_OK &&
        info.format == VELDRAN_FORMAT_NEITHER && song != 0 && song->title[0] == 'x') {
        status = VELDRAN_TARGET_TOO_SMALL;
    }
    status = veldran_kvl_listing(bytes, sizeof bytes, VELDRAN_LIST_ALL, &result);
    /* The accessors are called from left to right until one condition holds. The text accessors
       are dereferenced with no null test, so this relies on each of them returning a string for
       this result. */
    if (veldran_result_status(result) != status || veldran_result_bytes(result, &size) != 0 ||
        *veldran_result_message(result) == 'x' || *veldran_result_warning(result) == 'x' ||
        *veldran_result_summary(result) == 'x' || veldran_result_loss_count(result) > 0 ||
        veldran_result_loss(result, 0, &kind, &count) != 0 || !IsStatus(status) ||
        (kind != 0 && !IsLossKind(kind))) {
        /* This only changes which status text is read below; it does not set the exit code itself. */
        status = VELDRAN_NO_MEMORY;
    }
    veldran_result_free(result);
    /* The exit code is 0 only if each of these comparisons is false. A linked library whose
       version number is lower than that of the header makes it 1. */
    return *veldran_status_text(status) == 'x' || *veldran_version() == 'x' ||
           veldran_version_number() < VELDRAN_VERSION || !VELDRAN_VERSION_AT_LEAST(1, 0, 0) ||
           VELDRAN_VERSION_MAJOR < 0 || VELDRAN_VERSION_MINOR < 0 || VELDRAN_VERSION_PATCH < 0 ||
           *VELDRAN_VERSION_STRING == 'x' || VELDRAN_LIST_NO_PATTERNS > 0;
}
