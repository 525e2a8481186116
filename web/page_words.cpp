// SPDX-License-Identifier: MIT
// What the page says in the programs' words: the library's interface words its refusals and its
// warning for a library's caller, and the page shows what veldran or kvl2mod would print, with the
// file's name where each puts it, and the programs' version. Built into the page's WebAssembly
// only, beside the interface.
#include "convert/mod_to_kvl.h"
#include "libveldran/result.h"
#include "project_version.h"

extern "C" {

// The refusal as the program of the result's direction words it ("Unknown module type", "is not
// a sound KVL module: ..."); "" for a conversion that came off.
const char* veldran_page_message(const veldran_result* result) {
    return result == nullptr ? "" : result->ProgramMessage.c_str();
}

// "Warning: source file is truncated, missing data filled with silence." for a short MOD
// module; "" otherwise.
const char* veldran_page_warning(const veldran_result* result) {
    return result != nullptr && result->Truncated ? TruncatedWarning.data() : "";
}

// The version of VELDRAN that the page shows, the programs' ("0.22"); veldran_version is the
// library's interface's own.
const char* veldran_page_version(void) {
    return VELDRAN_VERSION_TEXT;
}

}  // extern "C"
