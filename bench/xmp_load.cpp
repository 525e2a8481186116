// SPDX-License-Identifier: MIT
// Loads one module with libxmp and releases it, as the benchmark's independent reader:
//
//   xmp_load FILE
//
// Exits 0 when the module loaded, 1 when it did not.

#include <xmp.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: xmp_load FILE\n");
        return 1;
    }
    xmp_context context = xmp_create_context();
    if (context == nullptr) {
        return 1;
    }
    const int loaded = xmp_load_module(context, argv[1]);
    if (loaded == 0) {
        xmp_release_module(context);
    }
    xmp_free_context(context);
    return loaded == 0 ? 0 : 1;
}
