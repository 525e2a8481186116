// The source and target file names a command line stands for, by the same rules for both
// programs with the extensions of their own direction.
#pragma once

#include <string>
#include <string_view>

struct FileNames {
    std::string Source;
    std::string Target;
};

// Which extension each name gets: ".MOD" and ".KVL" for veldran, the other way for kvl2mod.
struct NameRoles {
    std::string_view SourceExtension;
    std::string_view TargetExtension;
};

// Pure. The source name gets the source extension when its last path component has no "."; the
// target name is the one given (with the target extension when its last component has no "."),
// or, when none is given or it is empty, the source name with everything from the last "." of
// its last component on replaced by the target extension. Which characters end a directory part
// is the host's rule (util/path_name.h).
FileNames DeriveNames(std::string_view source, std::string_view target, const NameRoles& roles);

// DeriveNames, except that a target name which, as typed, names an existing device or FIFO
// (/dev/null, NUL) is used as typed: a device's name takes no extension.
FileNames NamesForRun(std::string_view source, std::string_view target, const NameRoles& roles);
