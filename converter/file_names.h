// The source and target file names a command line stands for.
#pragma once

#include <string>
#include <string_view>

struct FileNames {
    std::string Source;
    std::string Target;
};

// The source name gets ".MOD" when its last path component has no "."; the target name is the
// one given (with ".KVL" when its last component has no "."), or, when none is given, the
// source name with everything from the last "." of its last component on replaced by ".KVL".
// Both "/" and "\" end a directory part.
FileNames DeriveNames(std::string_view source, std::string_view target);
