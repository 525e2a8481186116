// The exit codes as the converters' help lists them: both programs end with the same codes, and
// only what makes a source unreadable as a module (3) and a song unfit for the other format (4)
// is said in each program's own words.
#pragma once

#include <string>
#include <string_view>
#include <vector>

std::vector<std::string> ExitCodeHelp(std::string_view not_a_module, std::string_view not_held);
