/* SPDX-License-Identifier: MIT */
/* The library's native in-process time of one conversion, for bench/web to set beside the same
 * conversion in the page: each direction timed over rounds of many calls, the median round.
 *   web_native MOD_FILE KVL_FILE  ->  mod_to_kvl_us 812.3 / kvl_to_mod_us 701.9, one per line */
#define _POSIX_C_SOURCE 199309L
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "veldran.h"

enum { Rounds = 21, CallsPerRound = 50 };

typedef veldran_status (*conversion)(const void*, size_t, const veldran_options*,
                                     veldran_result**);

static unsigned char* read_file(const char* name, size_t* size) {
    FILE* file = fopen(name, "rb");
    unsigned char* bytes = NULL;
    long length;
    if (file == NULL || fseek(file, 0, SEEK_END) != 0 || (length = ftell(file)) <= 0 ||
        fseek(file, 0, SEEK_SET) != 0 || (bytes = malloc((size_t)length)) == NULL ||
        fread(bytes, 1, (size_t)length, file) != (size_t)length) {
        fprintf(stderr, "cannot read %s\n", name);
        exit(1);
    }
    fclose(file);
    *size = (size_t)length;
    return bytes;
}

static double now_us(void) {
    struct timespec at;
    clock_gettime(CLOCK_MONOTONIC, &at);
    return at.tv_sec * 1e6 + at.tv_nsec / 1e3;
}

static int by_value(const void* a, const void* b) {
    const double x = *(const double*)a, y = *(const double*)b;
    return (x > y) - (x < y);
}

/* Microseconds of one call, result freed included: the median of the rounds. */
static double time_conversion(conversion convert, const unsigned char* bytes, size_t size) {
    double rounds[Rounds];
    int round, call;
    for (round = 0; round < Rounds; ++round) {
        const double started = now_us();
        for (call = 0; call < CallsPerRound; ++call) {
            veldran_result* result = NULL;
            if (convert(bytes, size, NULL, &result) != VELDRAN_OK) {
                fprintf(stderr, "the conversion failed: %s\n", veldran_result_message(result));
                exit(1);
            }
            veldran_result_free(result);
        }
        rounds[round] = (now_us() - started) / CallsPerRound;
    }
    qsort(rounds, Rounds, sizeof rounds[0], by_value);
    return rounds[Rounds / 2];
}

int main(int argc, char** argv) {
    size_t mod_size, kvl_size;
    unsigned char *mod, *kvl;
    if (argc != 3) {
        fprintf(stderr, "usage: web_native MOD_FILE KVL_FILE\n");
        return 2;
    }
    mod = read_file(argv[1], &mod_size);
    kvl = read_file(argv[2], &kvl_size);
    printf("mod_to_kvl_us %.1f\n", time_conversion(veldran_mod_to_kvl, mod, mod_size));
    printf("kvl_to_mod_us %.1f\n", time_conversion(veldran_kvl_to_mod, kvl, kvl_size));
    free(mod);
    free(kvl);
    return 0;
}
