// SPDX-License-Identifier: MIT
// The names the page gives the files it makes, by the very rules the programs name theirs with
// (util/path_name.h, and each direction's roles beside its conversion), compiled into the page's
// WebAssembly beside the library: a download's name, and a zip entry's where its name is taken.
#include <string>

#include "convert/kvl_to_mod.h"
#include "convert/mod_to_kvl.h"
#include "util/path_name.h"

namespace {

// The last name made, until the next call: the page copies it out at once.
std::string made;

}  // namespace

extern "C" {

// The name of the file converted from `source` (UTF-8, a path with "/"): to a KVL module, or
// with `to_mod` to a MOD module.
const char* veldran_page_target_name(const char* source, int to_mod) {
    made = ConvertedName(source, to_mod != 0 ? KvlToModNames : ModToKvlNames);
    return made.c_str();
}

// The `number`th free name of `name`: "song (2).MOD".
const char* veldran_page_numbered_name(const char* name, int number) {
    made = NumberedName(name, static_cast<std::size_t>(number));
    return made.c_str();
}

}  // extern "C"
