/*
 * Builds the exit code list of a converter's help as separate lines, with the caller's wording for
 * codes 3 and 4 set among lines fixed here.
 */
#include "cli/exit_help.h"

std::vector<std::string> ExitCodeHelp(std::string_view not_a_module, std::string_view not_held) {
    return {
        "Exit codes:",
        "  0  converted, or the help or the version shown",
        "  1  wrong number of names, or an unknown option",
        "  2  source not found, not a regular file, or not readable",
        "  3  " + std::string(not_a_module),
        "  4  " + std::string(not_held),
        "  5  target cannot be written",
        "  6  not enough memory",
        "  7  standard output cannot be written",
    };
}
