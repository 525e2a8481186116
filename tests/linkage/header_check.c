/* SPDX-License-Identifier: MIT */
/* Uses every declaration of veldran.h once, so that a compiler checks each of them: compiled as
 * C and as C++ of several standards, with warnings as errors. */
#include <veldran.h>

int main(void) {
    static const unsigned char bytes[1] = {0};
    unsigned char target[1];
    veldran_options options = VELDRAN_OPTIONS_INIT;
    veldran_probe_info info;
    veldran_result *result = 0;
    veldran_loss_kind kind = VELDRAN_LOSS_PANNING_DROPPED;
    const veldran_song *song;
    uint32_t count = 0;
    size_t size = 0;
    veldran_status status;

    options.wants = VELDRAN_WANT_LOSSES;
    status = veldran_mod_to_kvl(bytes, sizeof bytes, &options, &result);
    veldran_result_free(result);
    status = veldran_kvl_to_mod(bytes, sizeof bytes, 0, &result);
    veldran_result_free(result);
    status = veldran_mod_to_kvl_into(bytes, sizeof bytes, &options, target, sizeof target, &result);
    veldran_result_free(result);
    status = veldran_kvl_to_mod_into(bytes, sizeof bytes, 0, 0, 0, &result);
    song = veldran_result_song(result);
    veldran_result_free(result);
    info.size = sizeof info;
    if (veldran_probe(bytes, sizeof bytes, &info) == VELDRAN_OK &&
        info.format == VELDRAN_FORMAT_NEITHER && song != 0 && song->title[0] == 'x') {
        status = VELDRAN_TARGET_TOO_SMALL;
    }
    status = veldran_kvl_listing(bytes, sizeof bytes, VELDRAN_LIST_ALL, &result);
    if (veldran_result_status(result) != status || veldran_result_bytes(result, &size) != 0 ||
        *veldran_result_message(result) == 'x' || *veldran_result_warning(result) == 'x' ||
        *veldran_result_summary(result) == 'x' || veldran_result_loss_count(result) > 0 ||
        veldran_result_loss(result, 0, &kind, &count) != 0) {
        status = VELDRAN_NO_MEMORY;
    }
    veldran_result_free(result);
    return *veldran_status_text(status) == 'x' || *veldran_version() == 'x' ||
           veldran_version_number() < VELDRAN_VERSION || !VELDRAN_VERSION_AT_LEAST(1, 0, 0) ||
           VELDRAN_VERSION_MAJOR < 0 || VELDRAN_VERSION_MINOR < 0 || VELDRAN_VERSION_PATCH < 0 ||
           *VELDRAN_VERSION_STRING == 'x' || VELDRAN_LIST_NO_PATTERNS > 0;
}
