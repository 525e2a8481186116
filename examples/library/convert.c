/* Converts one module with libveldran, in memory:
 *   convert to-kvl SONG.MOD SONG.KVL
 *   convert to-mod SONG.KVL SONG.MOD
 * It prints the song in one line and what the target cannot hold,
 * one line each. Exit status: 0 converted and written, 1 a wrong
 * command line, 2 a file not read or written, 3 not converted.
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

int main(int argc, char **argv) {
    veldran_result *result = NULL;
    veldran_status status;
    const unsigned char *converted;
    const char *why;
    unsigned char *module;
    size_t size;
    size_t i;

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
    if (strcmp(argv[1], "to-kvl") == 0) {
        status = veldran_mod_to_kvl(module, size, &result);
    } else {
        status = veldran_kvl_to_mod(module, size, &result);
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
        return 3;
    }
    if (*veldran_result_warning(result) != '\0') {
        fprintf(stderr, "convert: %s: %s\n", argv[2],
                veldran_result_warning(result));
    }
    printf("%s -> %s: %s\n", argv[2], argv[3],
           veldran_result_summary(result));
    for (i = 0; i < veldran_result_loss_count(result); i++) {
        printf("  %s\n", veldran_result_loss(result, i, NULL, NULL));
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
