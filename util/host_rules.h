// SPDX-License-Identifier: MIT
// What differs between the hosts the programs run on, as plain facts: how a printed line ends,
// which characters end a directory part of a file name, whether a name begins with a drive, and
// how a name is taken apart: whether case counts, whether the program must expand a wildcard
// itself (no shell does it on Windows), and whether the system drops dots and spaces at a name's
// end.
#pragma once

#include <array>
#include <string_view>

#ifdef _WIN32
inline constexpr std::string_view HostLineEnd = "\r\n";
inline constexpr std::string_view DirectorySeparators = "/\\";
// The separator a name made up by a program gets, where the user gave a folder without one.
inline constexpr char HostSeparator = '\\';
inline constexpr bool HostHasDrives = true;
inline constexpr bool HostNamesIgnoreCase = true;
inline constexpr bool HostExpandsWildcards = true;
inline constexpr bool HostDropsTrailingDots = true;
// No name there holds a '"': one at the end of an argument is what the command line made of the
// "\" before a closing quote ("C:\My Out\").
inline constexpr bool HostTakesClosingQuoteAsSeparator = true;
// What asks a program for its help there, besides -h, as it does every program that comes with
// the system.
inline constexpr std::array<std::string_view, 2> HostHelpSwitches = {"/?", "-?"};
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
inline constexpr bool HostTakesClosingQuoteAsSeparator = false;
inline constexpr std::array<std::string_view, 0> HostHelpSwitches = {};
#endif
