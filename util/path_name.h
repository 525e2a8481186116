// SPDX-License-Identifier: MIT
// The parts of a file name that the name rules look at, by the host's own rules. Pure: every
// function looks at the name alone, never at the disk, and takes the rule that differs between
// hosts from util/host_rules.h or as an argument, so that both hosts test every rule.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Where the last path component of `name` starts: after the last directory separator, and on a
// host with drives after a drive prefix such as "C:".
std::size_t LastComponentStart(std::string_view name);

// 1-based position of the last "." in the last path component, counted in the whole name; 0
// when that component has none.
std::size_t LastDotInComponent(std::string_view name);

// Whether the name says by its form that it is a folder: it ends in a directory separator, or
// on a host with drives it is a drive alone ("S:"), which stands for that drive's current folder.
bool NamesAFolderByItsForm(std::string_view name);

// `name` with its last component dropped of the dots and spaces at its end, as Windows drops
// them when it opens a name ("song.mod." opens song.mod). A component of dots alone ("." and
// "..") and a name of the form "\\?\..." (which Windows takes as it is) stay as they are.
std::string WithoutTrailingDotsAndSpaces(std::string_view name);

// Whether the last component has a wildcard, "*" or "?".
bool HasWildcard(std::string_view name);

// Whether `name` matches `pattern`, in which "*" stands for any characters and "?" for any one;
// with `ignore_case` ASCII letters match in either case.
bool MatchesWildcard(std::string_view pattern, std::string_view name, bool ignore_case);

// Whether a last component is one of the names that Windows gives a device in every folder, in
// any case and with any extension ("con", "COM1.mod", "LPT3.txt"), other than NUL: CON, PRN,
// AUX, COM1-COM9, LPT1-LPT9, and the console's own CONIN$ and CONOUT$.
bool IsReservedDeviceName(std::string_view component);
