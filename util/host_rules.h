// What differs between the hosts the programs run on, as plain facts: how a printed line ends,
// which characters end a directory part of a file name, and whether a name begins with a drive.
#pragma once

#include <string_view>

#ifdef _WIN32
inline constexpr std::string_view HostLineEnd = "\r\n";
inline constexpr std::string_view DirectorySeparators = "/\\";
inline constexpr bool HostHasDrives = true;
#else
inline constexpr std::string_view HostLineEnd = "\n";
// "\" is an ordinary character in a POSIX file name.
inline constexpr std::string_view DirectorySeparators = "/";
inline constexpr bool HostHasDrives = false;
#endif
