// What differs between the hosts the programs run on, as plain facts: how a printed line ends,
// which characters end a directory part of a file name, whether a name begins with a drive, and
// how a name is taken apart: whether case counts, whether the program must expand a wildcard
// itself (no shell does it on Windows), and whether the system drops dots and spaces at a name's
// end; and the size of the system's huge pages, where it has them.
#pragma once

#include <cstdint>
#include <string_view>

// The pages that a system can back memory with, one fault and one entry of the address map for
// a whole page, besides its ordinary ones: 2 MB on Linux on x86-64, where the kernel's transparent
// huge pages give them to aligned memory; none (0) on the other hosts, Windows included, whose
// large pages are for privileged programs only, and in a browser.
#if defined(__linux__) && defined(__x86_64__)
inline constexpr std::uint64_t HostHugePageBytes = std::uint64_t{2} << 20;
#else
inline constexpr std::uint64_t HostHugePageBytes = 0;
#endif

#ifdef _WIN32
inline constexpr std::string_view HostLineEnd = "\r\n";
inline constexpr std::string_view DirectorySeparators = "/\\";
// The separator a name made up by a program gets, where the user gave a folder without one.
inline constexpr char HostSeparator = '\\';
inline constexpr bool HostHasDrives = true;
inline constexpr bool HostNamesIgnoreCase = true;
inline constexpr bool HostExpandsWildcards = true;
inline constexpr bool HostDropsTrailingDots = true;
// What asks a program for its help there, besides -h, as it does every program that comes with
// the system.
inline constexpr std::string_view HostHelpSwitch = "/?";
#else
inline constexpr std::string_view HostLineEnd = "\n";
// "\" is an ordinary character in a POSIX file name.
inline constexpr std::string_view DirectorySeparators = "/";
inline constexpr char HostSeparator = '/';
inline constexpr bool HostHasDrives = false;
inline constexpr bool HostNamesIgnoreCase = false;
// The shell has expanded every wildcard already; what is left is a name.
inline constexpr bool HostExpandsWildcards = false;
inline constexpr bool HostDropsTrailingDots = false;
inline constexpr std::string_view HostHelpSwitch = "";
#endif
