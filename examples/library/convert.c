/* SPDX-License-Identifier: MIT */
/* Converts one module with libveldran, in memory:
 *   convert to-kvl SONG.MOD SONG.KVL
 *   convert to-mod SONG.KVL SONG.MOD
 * It prints the song in one line and what the target cannot hold,
 * one line each, with the part of the song it is in. Exit status:
 * 0 converted and written, 1 a wrong command line, 2 a file not
 * read or written, 3 not converted, 4 a fault of the library.
 *   cc convert.c $(pkg-config --cflags --libs veldran) -o convert */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <veldran.h>

/* The whole of a file, in memory that the caller frees; NULL when
 * it cannot be read. */
static unsigned char *read_file(const char *name, size_t *size) {
    FILE *file = fopen(name, "rb");
    unsigned char *bytes = NULL;
    long length = -1;

    if (file != NULL && fseek(file, 0, SEEK_END) == 0) {
        length = ftell(file);
    }
    if (length >= 0 && fseek(file, 0, SEEK_SET) == 0) {
        bytes = malloc(length > 0 ? (size_t)length : 1);
    }
    if (bytes != NULL &&
        fread(bytes, 1, (size_t)length, file) != (size_t)length) {
        free(bytes);
        bytes = NULL;
    }
    if (file != NULL) {
        fclose(file);
    }
    *size = bytes != NULL ? (size_t)length : 0;
    return bytes;
}

/* Whether all `size` bytes went into the file `name`. */
static int write_file(const char *name, const unsigned char *bytes,
                      size_t size) {
    FILE *file = fopen(name, "wb");
    int written = file != NULL && fwrite(bytes, 1, size, file) == size;

    if (file != NULL && fclose(file) != 0) {
        written = 0;
    }
    return written;
}

/* The part of the song that a loss is in. */
static const char *part_of(veldran_loss_kind kind) {
    switch (kind) {
    case VELDRAN_LOSS_PANNING_DROPPED:
    case VELDRAN_LOSS_EXTENDED_DROPPED:
    case VELDRAN_LOSS_BREAK_ROWS_DROPPED:
    case VELDRAN_LOSS_LOUD_VOLUMES_LIMITED:
    case VELDRAN_LOSS_PERIODS_ABOVE_TABLE:
    case VELDRAN_LOSS_NOTES_WITHOUT_PERIOD:
    case VELDRAN_LOSS_VOLUMES_ABOVE_64:
    case VELDRAN_LOSS_VOLUMES_BESIDE_EFFECTS:
    case VELDRAN_LOSS_UNUSED_CODES:
    case VELDRAN_LOSS_EFFECTS_HELD_AS_NONE:
    case VELDRAN_LOSS_PATTERNS_UNNAMED:
    case VELDRAN_LOSS_PERIODS_OFF_TABLE:
    case VELDRAN_LOSS_INSTRUMENTS_ABOVE_127:
        return "patterns";
    case VELDRAN_LOSS_FINETUNES_IGNORED:
    case VELDRAN_LOSS_LOOPS_PAST_END:
    case VELDRAN_LOSS_SLOTS_ABOVE_31:
    case VELDRAN_LOSS_SLOT_FIELDS:
    case VELDRAN_LOSS_ODD_LENGTHS:
    case VELDRAN_LOSS_LOOPS_MOVED:
    case VELDRAN_LOSS_LOOPS_GROWN_PAST_END:
    case VELDRAN_LOSS_LOOP_LENGTHS_ZERO:
    case VELDRAN_LOSS_LOOPS_CUT_AT_END:
    case VELDRAN_LOSS_EMPTY_SLOT_SETTINGS:
    case VELDRAN_LOSS_BYTES_AFTER_SAMPLES:
        return "samples";
    case VELDRAN_LOSS_LONG_SONG_LENGTH:
    case VELDRAN_LOSS_NO_END_MARKER:
    case VELDRAN_LOSS_ENTRIES_FROM_128:
    case VELDRAN_LOSS_ENTRIES_OUT_OF_RANGE:
    case VELDRAN_LOSS_RESTART_POSITION:
    case VELDRAN_LOSS_RESTART_BYTE:
    case VELDRAN_LOSS_ORDER_ENTRY_AT_END:
        return "order list";
    case VELDRAN_LOSS_UNFIXED_HEADER_BYTES:
    case VELDRAN_LOSS_TITLES_CUT:
    case VELDRAN_LOSS_NAMES_CUT:
    case VELDRAN_LOSS_TEXTS_AFTER_NUL:
    case VELDRAN_LOSS_TEXTS_PADDED_WITH_SPACES:
    case VELDRAN_LOSS_SIGNATURE:
        return "texts";
    }
    return "song"; /* a kind of a later library */
}

/* The exit status of a conversion's status. */
static int exit_status(veldran_status status) {
    switch (status) {
    case VELDRAN_OK:
        return 0;
    case VELDRAN_BAD_ARGUMENT:
    case VELDRAN_NOT_A_MODULE:
    case VELDRAN_DOES_NOT_FIT:
    case VELDRAN_NO_MEMORY:
    case VELDRAN_TARGET_TOO_SMALL:
        return 3;
    case VELDRAN_INTERNAL_FAULT:
        return 4;
    }
    return 4; /* a status of a later library */
}

int main(int argc, char **argv) {
    veldran_options options = VELDRAN_OPTIONS_INIT;
    veldran_result *result = NULL;
    veldran_status status;
    veldran_loss_kind kind;
    const unsigned char *converted;
    const char *why;
    const char *loss;
    unsigned char *module;
    size_t size;
    uint32_t i;

    if (argc != 4 || (strcmp(argv[1], "to-kvl") != 0 &&
                      strcmp(argv[1], "to-mod") != 0)) {
        fprintf(stderr, "Usage: convert to-kvl|to-mod SOURCE TARGET\n");
        return 1;
    }
    module = read_file(argv[2], &size);
    if (module == NULL) {
        fprintf(stderr, "convert: cannot read %s\n", argv[2]);
        return 2;
    }
    options.wants = VELDRAN_WANT_LOSSES;
    if (strcmp(argv[1], "to-kvl") == 0) {
        status = veldran_mod_to_kvl(module, size, &options, &result);
    } else {
        status = veldran_kvl_to_mod(module, size, &options, &result);
    }
    free(module); /* the result keeps what it needs */

    if (status != VELDRAN_OK) {
        /* The accessors take the NULL of a call without memory. */
        why = veldran_result_message(result);
        if (*why == '\0') {
            why = veldran_status_text(status);
        }
        fprintf(stderr, "convert: %s: %s\n", argv[2], why);
        veldran_result_free(result);
        return exit_status(status);
    }
    if (*veldran_result_warning(result) != '\0') {
        fprintf(stderr, "convert: %s: %s\n", argv[2],
                veldran_result_warning(result));
    }
    printf("%s -> %s: %s\n", argv[2], argv[3],
           veldran_result_summary(result));
    for (i = 0; i < veldran_result_loss_count(result); i++) {
        loss = veldran_result_loss(result, i, &kind, NULL);
        printf("  %s (%s)\n", loss, part_of(kind));
    }
    converted = veldran_result_bytes(result, &size);
    if (!write_file(argv[3], converted, size)) {
        fprintf(stderr, "convert: cannot write %s\n", argv[3]);
        veldran_result_free(result);
        return 2;
    }
    veldran_result_free(result);
    return 0;
}
